// Child lists and the subtree pass summary: bit 28 + k of a node is set while
// some descendant is a member of draw pass k (bit 18 + k), so the draw walk
// can skip subtrees with nothing for its pass.
#include "game/debug/debug_print.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;

namespace {

constexpr uint32_t kMissingChildText = 0x140A64;
constexpr uint32_t kSourceText = 0x140A38;
constexpr uint32_t kMissingChildLine = 1511;

// The summary bits a node supplies to its ancestors: its own pass bits moved
// up by ten, and the summary it already carries.
uint32_t Supplied(uint32_t flags) {
  return (flags | (flags << 10)) & kPassSummary;
}

}  // namespace

// (parent, child): appends the child and carries its summary upward.
GUEST_FUNCTION(00017030) {
  const uint32_t p = guest::Arg(ctx, 0), k = guest::Arg(ctx, 1);
  uint32_t link = p + kFirstChild;
  while (guest::Read32(link) != 0) link = guest::Read32(link) + kNext;
  guest::Write32(link, k);
  guest::Write32(k + kParent, p);
  const uint32_t b = Supplied(guest::Read32(k + kFlags));
  for (uint32_t a = p; a != 0; a = guest::Read32(a + kParent)) {
    const uint32_t flags = guest::Read32(a + kFlags);
    if ((flags & b) == b) break;
    guest::Write32(a + kFlags, flags | b);
  }
  guest::Return(ctx);
}

// eax node: drops the summary bits no child supplies any more, upward.
GUEST_FUNCTION(00016FD0) {
  for (uint32_t m = ctx.eax; m != 0; m = guest::Read32(m + kParent)) {
    uint32_t s = ~kPassSummary;
    for (uint32_t c = guest::Read32(m + kFirstChild); c != 0; c = guest::Read32(c + kNext)) {
      s |= Supplied(guest::Read32(c + kFlags));
    }
    const uint32_t flags = guest::Read32(m + kFlags);
    if ((flags & ~s) == 0) break;
    guest::Write32(m + kFlags, flags & s);
  }
  guest::Return(ctx);
}

// (node, new parent or 0) -> the node's former next sibling.
GUEST_FUNCTION(00017600) {
  const Node n{guest::Arg(ctx, 0)};
  const uint32_t q = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (n.at == 0) return guest::Return(ctx);
  const uint32_t former_next = n.next();
  if (const uint32_t parent = n.parent()) {
    if (guest::Read32(parent + kFirstChild) == n.at) {
      guest::Write32(parent + kFirstChild, former_next);
    } else if (const uint32_t previous = guest::Call(ctx, sub_00017090, {n.at})) {
      guest::Write32(previous + kNext, former_next);
    }
    guest::Call(ctx, sub_00016FD0, {}, {.eax = parent});
    n.parent() = 0;
  }
  n.next() = 0;
  if (q != 0) guest::Call(ctx, sub_00017030, {q, n.at});
  ctx.eax = former_next;
  guest::Return(ctx);
}

// (node) -> its previous sibling, 0 for a first child or a root. A node its
// parent does not list is reported and treated as a first child.
GUEST_FUNCTION(00017090) {
  const uint32_t n = guest::Arg(ctx, 0);
  ctx.eax = 0;
  const uint32_t parent = n != 0 ? guest::Read32(n + kParent) : 0;
  if (parent == 0) return guest::Return(ctx);
  uint32_t previous = 0;
  for (uint32_t c = guest::Read32(parent + kFirstChild); c != 0; c = guest::Read32(c + kNext)) {
    if (c == n) {
      ctx.eax = previous;
      return guest::Return(ctx);
    }
    previous = c;
  }
  guest::Call(ctx, sub_000147D0, {kSourceText, kMissingChildLine, kMissingChildText});
  ctx.eax = 0;
  guest::Return(ctx);
}
