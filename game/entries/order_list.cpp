// The layered order list: linking an entry into a layer with its order
// handler, moving it, unlinking it. The topmost layer is the one after the
// highest ordinary layer, read at each call.
#include "game/entries/links.h"
#include "runtime/cpu/guest_call.h"

using namespace game::entries;

namespace {

enum class Where { kAfterLower, kBeforeHigher, kAfter, kBefore };

// Writes the entry's layer and order priority, then inserts it.
void Place(const Entry& e, uint32_t layer, uint8_t priority, Where where, uint32_t reference) {
  e.layer() = static_cast<uint8_t>(layer);
  e.order_priority() = priority;
  switch (where) {
    case Where::kAfterLower:
      InsertAfterLower(kLayer, e.at);
      break;
    case Where::kBeforeHigher:
      InsertBeforeHigher(kLayer, e.at);
      break;
    case Where::kAfter:
      InsertAfter(kLayer, e.at, reference);
      break;
    case Where::kBefore:
      InsertBefore(kLayer, e.at, reference);
      break;
  }
}

void Unlink(const Entry& e) {
  Remove(kLayer, e.at);
  e.layer() = kNone;
  e.order_priority() = 0;
  e.next_in_layer() = 0;
  e.prev_in_layer() = 0;
}

// (entry, handler, layer, order priority)
void LinkInLayer(X86Context& ctx, Where where) {
  const Entry e{guest::Arg(ctx, 0)};
  e.order_handler() = guest::Arg(ctx, 1);
  Place(e, guest::Arg(ctx, 2) & 0xFF, static_cast<uint8_t>(guest::Arg(ctx, 3)), where, 0);
  guest::Return(ctx);
}

// (entry, handler, reference): the reference's layer, or the topmost one.
void LinkByReference(X86Context& ctx, Where where, bool topmost) {
  const Entry e{guest::Arg(ctx, 0)};
  const Entry ref{guest::Arg(ctx, 2)};
  e.order_handler() = guest::Arg(ctx, 1);
  Place(e, topmost ? TopLayer() : ref.layer(), ref.order_priority(), where, ref.at);
  guest::Return(ctx);
}

// (entry, handler, order priority) in the topmost layer.
void LinkOnTop(X86Context& ctx, Where where) {
  const Entry e{guest::Arg(ctx, 0)};
  e.order_handler() = guest::Arg(ctx, 1);
  Place(e, TopLayer(), static_cast<uint8_t>(guest::Arg(ctx, 2)), where, 0);
  guest::Return(ctx);
}

// (entry, layer, order priority)
void MoveInLayer(X86Context& ctx, Where where) {
  const Entry e{guest::Arg(ctx, 0)};
  Unlink(e);
  Place(e, guest::Arg(ctx, 1) & 0xFF, static_cast<uint8_t>(guest::Arg(ctx, 2)), where, 0);
  guest::Return(ctx);
}

// (entry, reference): the reference's place is read before the entry leaves
// its own.
void MoveByReference(X86Context& ctx, Where where, bool topmost) {
  const Entry e{guest::Arg(ctx, 0)};
  const Entry ref{guest::Arg(ctx, 1)};
  const uint32_t layer = topmost ? TopLayer() : ref.layer();
  const uint8_t priority = ref.order_priority();
  Unlink(e);
  Place(e, layer, priority, where, ref.at);
  guest::Return(ctx);
}

// (entry, order priority) in the topmost layer.
void MoveOnTop(X86Context& ctx, Where where) {
  const Entry e{guest::Arg(ctx, 0)};
  Unlink(e);
  Place(e, TopLayer(), static_cast<uint8_t>(guest::Arg(ctx, 1)), where, 0);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(00027710) {
  LinkInLayer(ctx, Where::kAfterLower);
}
GUEST_FUNCTION(00027730) {
  LinkInLayer(ctx, Where::kBeforeHigher);
}
GUEST_FUNCTION(00027750) {
  LinkByReference(ctx, Where::kAfter, false);
}
GUEST_FUNCTION(00027780) {
  LinkByReference(ctx, Where::kBefore, false);
}
GUEST_FUNCTION(000277B0) {
  LinkOnTop(ctx, Where::kAfterLower);
}
GUEST_FUNCTION(000277E0) {
  LinkOnTop(ctx, Where::kBeforeHigher);
}
GUEST_FUNCTION(00027810) {
  LinkByReference(ctx, Where::kAfter, true);
}
GUEST_FUNCTION(00027840) {
  LinkByReference(ctx, Where::kBefore, true);
}

// (entry): leaves the order list; the order handler stays.
GUEST_FUNCTION(00027870) {
  Unlink(Entry{guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

GUEST_FUNCTION(000278D0) {
  MoveInLayer(ctx, Where::kAfterLower);
}
GUEST_FUNCTION(00027900) {
  MoveInLayer(ctx, Where::kBeforeHigher);
}
GUEST_FUNCTION(00027930) {
  MoveByReference(ctx, Where::kAfter, false);
}
GUEST_FUNCTION(00027970) {
  MoveByReference(ctx, Where::kBefore, false);
}
GUEST_FUNCTION(000279B0) {
  MoveOnTop(ctx, Where::kAfterLower);
}
GUEST_FUNCTION(000279E0) {
  MoveOnTop(ctx, Where::kBeforeHigher);
}
GUEST_FUNCTION(00027A10) {
  MoveByReference(ctx, Where::kAfter, true);
}
GUEST_FUNCTION(00027A50) {
  MoveByReference(ctx, Where::kBefore, true);
}
