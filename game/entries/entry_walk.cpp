// EntryWalk and EntryRelink.
//
// A handler may not pull the ground from under itself: destroying its own
// entry or node, or relinking its own entry, is recorded in the request word
// and carried out right after the handler returns. While the walk carries the
// requests out (bit 0 of the request word) every such call acts at once. The
// phase each node keeps makes sure no node runs twice in one walk, wherever
// a relink moves it.
#include "game/entries/links.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::entries;

namespace {

// The four link cases of EntryRelink, in the order of their code.
enum RelinkCase { kAfterLower, kBeforeHigher, kAfterReference, kBeforeReference };
constexpr uint32_t kRelinkBegin = 0x280A0, kRelinkEnd = 0x28210;
const guest::JumpTable kRelinkTable =
    guest::JumpTable::Ranked("entry relink cases", kRelinkCases, 4, kRelinkBegin, kRelinkEnd);

void Serve(X86Context& ctx, const Node& node) {
  uint32_t requests = Requests() | kServing;
  Requests() = requests;
  const uint32_t entry = guest::Read32(kRunningEntry);
  if (requests & kDestroyEntry) {
    guest::Call(ctx, sub_00028000, {node.entry()});
  } else {
    if (requests & kRelinkEntry) {
      guest::Call(ctx, sub_000280A0,
                  {guest::Read32(kRelinkMode), entry, guest::Read8(kRelinkList),
                   guest::Read8(kRelinkPriority), guest::Read32(kRelinkReference)});
    }
    if (Requests() & kDestroyNode) guest::Call(ctx, sub_000283F0, {node.at});
  }
  Requests() = 0;
}

}  // namespace

// EntryWalk(): every walk list once.
GUEST_FUNCTION(000274B0) {
  uint32_t phase = guest::Read32(kPhase) + 1;
  if (phase == 3) phase = 0;
  guest::Write32(kPhase, phase);
  const uint32_t walks = guest::Read8(kHighestWalk);
  for (uint32_t w = 0; w <= walks; ++w) {
    guest::Write32(kWalkingList, w);
    for (Node node{Slot(kWalkHeads, w)}; node.at != 0; node = Node{guest::Read32(kCursor)}) {
      guest::Write32(kCursor, node.next());
      if (node.phase() == phase) continue;
      node.set_phase(phase);
      if (node.skipped()) continue;
      guest::Write32(kRunningEntry, node.entry());
      guest::Write32(kRunningNode, node.at);
      guest::CallAddress(ctx, node.handler(), {node.entry()});
      guest::Write32(kCursor, node.next());
      if (Requests() != 0) Serve(ctx, node);
      guest::Write32(kRunningEntry, 0);
      guest::Write32(kRunningNode, 0);
    }
  }
  guest::Return(ctx);
}

// EntryRelink(mode, entry, list, priority, reference).
GUEST_FUNCTION(000280A0) {
  const uint32_t mode = guest::Arg(ctx, 0);
  const Entry e{guest::Arg(ctx, 1)};
  const uint8_t list = static_cast<uint8_t>(guest::Arg(ctx, 2));
  const uint8_t priority = static_cast<uint8_t>(guest::Arg(ctx, 3));
  const uint32_t reference = guest::Arg(ctx, 4);
  if ((Requests() & kServing) == 0 && e.at == guest::Read32(kRunningEntry)) {
    guest::Write32(kRelinkMode, mode);
    guest::Write8(kRelinkList, list);
    guest::Write8(kRelinkPriority, priority);
    guest::Write32(kRelinkReference, reference);
    Requests() |= kRelinkEntry;
    return guest::Return(ctx);
  }

  // Out of the walk lists newest first, kept oldest first.
  uint32_t oldest = 0;
  for (Node n{e.nodes()}; n.at != 0;) {
    const uint32_t older = n.chain_next();
    guest::Call(ctx, sub_00028320, {n.at});
    n.chain_next() = oldest;
    oldest = n.at;
    n = Node{older};
  }
  e.nodes() = 0;

  Remove(kPrimary, e.at);
  e.list() = list;
  e.priority() = priority;
  const int place = mode < 4 ? kRelinkTable.Case(mode) : guest::JumpTable::kUnknown;
  switch (place) {
    case kAfterLower:
      InsertAfterLower(kPrimary, e.at);
      break;
    case kBeforeHigher:
      InsertBeforeHigher(kPrimary, e.at);
      break;
    case kAfterReference:
      InsertAfter(kPrimary, e.at, reference);
      break;
    case kBeforeReference:
      InsertBefore(kPrimary, e.at, reference);
      break;
    default:
      if (mode >= 4) kRelinkTable.Trap(ctx, mode);
      return kRelinkTable.Jump(ctx, mode);
  }

  const uint32_t phase = guest::Read32(kPhase);
  for (Node n{oldest}; n.at != 0;) {
    const uint32_t newer = n.chain_next();
    guest::Call(ctx, sub_00028210, {n.at});
    if (n.phase() == (phase + 1) % 3) n.set_phase((phase + 2) % 3);
    n = Node{newer};
  }
  guest::Return(ctx);
}
