// Making and freeing the nodes of an owner's node list. Nodes come from the
// instance allocator's size classes, so a graph costs no heap calls. A node
// the allocator cannot give ends the run: the graph cannot be built without
// it and nothing sound can follow.
#include "game/classes/instance_alloc.h"
#include "game/shading/nodes.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

namespace game::shading {

namespace {

// Every type other than a StageNode gets the ConstNode size, so the type word must be read before
// the node is freed.
uint32_t NodeBytes(uint32_t type) {
  return type == kStageType ? kStageBytes : kConstBytes;
}

}  // namespace

// The result is the block's address and is not checked for zero by the callers here. They pass the
// word at the guest stack pointer as the return address, so it must be read while that pointer
// still stands at the routine's entry.
uint32_t AllocateOrTrap(X86Context& ctx, uint32_t bytes, uint32_t return_address,
                        const char* what) {
  const uint32_t at = guest::Call(ctx, sub_000130E0, {bytes});
  if (at == 0) x86_trap(ctx, return_address, what);
  return at;
}

uint32_t MakeStage(X86Context& ctx, uint32_t head) {
  const uint32_t at = AllocateOrTrap(ctx, kStageBytes, guest::Read32(ctx.esp),
                                     "sub_000208D0: no StageNode from the instance allocator");
  // The fill sets registers, operations, numbers and selectors to kNone in one go, so it must come
  // before the fields below. A source left at 0xFFFFFFFF would read as the texture input, which is
  // why the eight handles are cleared by hand.
  guest::Fill(at, 0xFF, kStageBytes);
  const StageNode s{at};
  s.type() = kStageType;
  s.next() = guest::Read32(head);
  s.uses(kColour) = 0;
  s.uses(kAlpha) = 0;
  for (int h : {kColour, kAlpha}) {
    for (int i = 0; i < 4; ++i) s.operand(h, i).source() = 0;
  }
  s.bound_object() = 0;
  guest::Write32(head, at);
  return at;
}

// Shares one node among equal constants: key and kind must match, while the format is not
// compared, so a node that is found keeps the format it was made with. A new node starts with no
// uses; the count rises when an operand takes it.
uint32_t FindOrMakeConst(X86Context& ctx, uint32_t key, uint8_t kind, uint8_t format,
                         uint32_t head) {
  for (uint32_t n = guest::Read32(head); n != 0; n = guest::Read32(n + 4)) {
    const ConstNode c{n};
    if (c.type() == kConstType && c.key() == key && c.kind() == kind) return n;
  }
  // Kind 7 only looks up: without a match the answer is 0 and nothing is allocated.
  if (kind == 7) return 0;
  const uint32_t at = AllocateOrTrap(ctx, kConstBytes, guest::Read32(ctx.esp),
                                     "sub_00020920: no ConstNode from the instance allocator");
  const ConstNode c{at};
  c.type() = kConstType;
  c.next() = guest::Read32(head);
  c.key() = key;
  c.kind() = kind;
  c.format() = format;
  c.reg() = kNone;
  c.component() = kNone;
  c.uses() = 0;
  guest::Write8(at + 17, 0);
  guest::Write32(head, at);
  return at;
}

// Mode 0 frees just the matching nodes without uses; another mode frees matching nodes whatever
// their counts. The head is not written here, so the caller must store the returned first node.
uint32_t FreeNodes(X86Context& ctx, uint32_t first, uint32_t filter, uint32_t mode) {
  const auto matches = [filter](uint32_t type) { return filter == kAnyType || filter == type; };
  if (mode == 0 && (filter == kAnyType || filter == kStageType)) {
    for (uint32_t n = first; n != 0; n = guest::Read32(n + 4)) {
      const StageNode s{n};
      if (s.type() == kStageType && s.uses(kColour) == 0) {
        Release(n, 1);
        Release(n, 5);
      }
    }
  }
  uint32_t link = 0;  // the node before n, 0 while n is the first
  uint32_t n = first;
  while (n != 0) {
    const uint32_t type = guest::Read32(n);
    // Read before the free below, after which the node's memory belongs to the allocator again.
    const uint32_t next = guest::Read32(n + 4);
    bool unused = true;
    if (mode == 0) {
      if (type == kStageType) {
        unused = StageNode{n}.uses(kColour) == 0 && StageNode{n}.uses(kAlpha) == 0;
      } else if (type == kConstType) {
        unused = ConstNode{n}.uses() == 0;
      } else {
        unused = false;
      }
    }
    if (matches(type) && unused) {
      if (link == 0) {
        first = next;
      } else {
        guest::Write32(link + 4, next);
      }
      guest::Call(ctx, sub_00012DA0, {n, NodeBytes(type)});
    } else {
      // Moves on over kept nodes only. With A kept and B and C freed, A's link is set to C and
      // then to whatever followed C.
      link = n;
    }
    n = next;
  }
  return first;
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(000206E0) {
  ctx.eax = FreeNodes(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(000208D0) {
  ctx.eax = MakeStage(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00020920) {
  ctx.eax = FindOrMakeConst(ctx, guest::Arg(ctx, 0), static_cast<uint8_t>(guest::Arg(ctx, 1)),
                            static_cast<uint8_t>(guest::Arg(ctx, 2)), guest::Arg(ctx, 3));
  guest::Return(ctx);
}
