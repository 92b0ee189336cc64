// FrameHandlerNodes: placing a node in its walk list, taking it out, and
// their creation and destruction.
//
// Inside a walk list nodes are grouped by their entry's primary list, in
// ascending list number; the cell of (walk list, primary list) names the last
// node of that group, so a new node finds its place by a short backwards scan
// over the entries of its own primary list.
#include "game/entries/entry_lists.h"
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/guest_call.h"

using namespace game::entries;

namespace {

uint32_t ListOf(const Node& n) {
  return Entry{n.entry()}.list();
}

// The newest node in walk list `walk` of the entry or of the nearest entry
// before it in its primary list, or 0.
uint32_t LastNodeUpTo(uint32_t entry, uint8_t walk) {
  for (Entry e{entry}; e.at != 0; e = Entry{e.prev()}) {
    for (Node n{e.nodes()}; n.at != 0; n = Node{n.chain_next()}) {
      if (n.walk_list() == walk) return n.at;
    }
  }
  return 0;
}

// The last node of the nearest lower primary list that has one, or 0.
uint32_t LastNodeBelow(uint32_t walk, uint32_t list) {
  while (list-- > 0) {
    if (const uint32_t c = Cell(walk, list)) return c;
  }
  return 0;
}

void Link(const Node& node) {
  const uint8_t w = node.walk_list();
  const uint32_t p = ListOf(node);
  uint32_t after = 0;
  if (Cell(w, p) != 0) {
    after = LastNodeUpTo(node.entry(), w);
    if (after != 0 && after == Cell(w, p)) Cell(w, p) = node.at;
  } else {
    Cell(w, p) = node.at;
  }
  if (after == 0) after = LastNodeBelow(w, p);

  uint32_t next;
  if (after != 0) {
    next = Node{after}.next();
    Node{after}.next() = node.at;
  } else {
    next = Slot(kWalkHeads, w);
    Slot(kWalkHeads, w) = node.at;
  }
  node.prev() = after;
  node.next() = next;
  if (next != 0) Node{next}.prev() = node.at;

  const Entry owner{node.entry()};
  node.chain_next() = owner.nodes();
  owner.nodes() = node.at;

  // While the walk carries out a handler's requests, a node placed right
  // after the running one is still visited in this walk.
  if ((Requests() & kServing) && node.prev() == guest::Read32(kRunningNode) &&
      next == guest::Read32(kCursor) && w == guest::Read32(kWalkingList)) {
    guest::Write32(kCursor, node.at);
  }
}

void Unlink(const Node& node) {
  if ((Requests() & kServing) && node.at == guest::Read32(kCursor)) {
    guest::Write32(kCursor, node.next());
  }
  const uint8_t w = node.walk_list();
  const uint32_t p = ListOf(node);
  if (Cell(w, p) == node.at) {
    const Node prev{node.prev()};
    Cell(w, p) = (prev.at != 0 && ListOf(prev) == p) ? prev.at : 0;
  }
  if (node.prev() != 0) {
    Node{node.prev()}.next() = node.next();
  } else {
    Slot(kWalkHeads, w) = node.next();
  }
  if (node.next() != 0) Node{node.next()}.prev() = node.prev();
}

}  // namespace

// FrameHandlerRegister(entry, handler, walk list) -> node, or 0 with the
// pool exhausted.
GUEST_FUNCTION(000283B0) {
  const Node node{guest::Call(ctx, sub_0001C460, {kNodePool})};
  if (node.at != 0) {
    node.walk_list() = static_cast<uint8_t>(guest::Arg(ctx, 2));
    node.state() = static_cast<uint8_t>((node.state() & 0xF0) | 0x0C);
    node.entry() = guest::Arg(ctx, 0);
    node.handler() = guest::Arg(ctx, 1);
    Link(node);
  }
  ctx.eax = node.at;
  guest::Return(ctx);
}

// FrameHandlerDestroy(node). The running node is only marked; the walk
// frees it when its handler has returned.
GUEST_FUNCTION(000283F0) {
  const Node node{guest::Arg(ctx, 0)};
  if ((Requests() & kServing) == 0 && node.at == guest::Read32(kRunningNode)) {
    Requests() |= kDestroyNode;
    return guest::Return(ctx);
  }
  Unlink(node);
  const Entry owner{node.entry()};
  if (owner.nodes() == node.at) {
    owner.nodes() = node.chain_next();
  } else {
    Node before{owner.nodes()};
    while (before.at != 0 && before.chain_next() != node.at) before = Node{before.chain_next()};
    if (before.at != 0) before.chain_next() = node.chain_next();
  }
  guest::Call(ctx, sub_0001C500, {kNodePool, node.at});
  guest::Return(ctx);
}

// (entry): every node of the entry, newest first.
GUEST_FUNCTION(00028460) {
  Node node{Entry{guest::Arg(ctx, 0)}.nodes()};
  while (node.at != 0) {
    const uint32_t older = node.chain_next();
    guest::Call(ctx, sub_000283F0, {node.at});
    node = Node{older};
  }
  guest::Return(ctx);
}

// (node): into its walk list and onto its entry's chain.
GUEST_FUNCTION(00028210) {
  Link(Node{guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

// (node): out of its walk list only.
GUEST_FUNCTION(00028320) {
  Unlink(Node{guest::Arg(ctx, 0)});
  guest::Return(ctx);
}
