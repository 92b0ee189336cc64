// Marking and unmarking the objects attached to scene nodes and model nodes.
#include "game/item_marks/item_marks.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::item_marks;

namespace {

// Every object of an item list (+4 next element, +8 the object).
void SetMarks(uint32_t first, bool on) {
  // The mark is a single bit, not a count: marking twice equals marking once, and one unmark
  // clears it. The object's other bits are kept, and elements without an object are passed over.
  for (uint32_t element = first; element != 0; element = guest::Read32(element + 4)) {
    const uint32_t object = guest::Read32(element + 8);
    if (object == 0) continue;
    const uint32_t word = guest::Read32(object + 4);
    guest::Write32(object + 4, on ? word | kMark : word & ~kMark);
  }
}

void NodeMarks(X86Context& ctx, bool on) {
  const uint32_t node = guest::Arg(ctx, 0);
  // Either of the two bits in kNoMarks is enough to skip the node. The test holds for unmarking
  // too, so marks set before such a flag was raised stay in place.
  if ((guest::Read16(node + 20) & kNoMarks) == 0) SetMarks(guest::Read32(node + 24), on);
  guest::Return(ctx);
}

// The index is not checked against the node count; index 2 lies 360 bytes past the array's start.
uint32_t ModelNode(uint32_t instance, uint32_t index) {
  return guest::Read32(instance + kInstanceNodes) + kModelNodeSize * index;
}

// The scene tree's pre-order walk with the mark or unmark routine.
void Subtree(X86Context& ctx, uint32_t node, bool on) {
  // The two constants are the guest addresses of 000756C0 and 00075700 below, so they must change
  // together with those entry points.
  guest::Call(ctx, sub_00016E70, {node, on ? 0x756C0u : 0x75700u, 0});
}

void InstanceMarks(X86Context& ctx, bool on) {
  if (const uint32_t instance = guest::Arg(ctx, 0)) {
    Subtree(ctx, guest::Read32(instance + kInstanceRoot), on);
  }
  guest::Return(ctx);
}

void ModelNodeSubtreeMarks(X86Context& ctx, bool on) {
  if (const uint32_t instance = guest::Arg(ctx, 0)) {
    Subtree(ctx, guest::Read32(ModelNode(instance, guest::Arg(ctx, 1)) + kModelNodeScene), on);
  }
  guest::Return(ctx);
}

// Works on the model node's own item list directly, with no tree walk and no kNoMarks test.
void ModelNodeOwnMarks(X86Context& ctx, bool on) {
  if (const uint32_t instance = guest::Arg(ctx, 0)) {
    SetMarks(guest::Read32(ModelNode(instance, guest::Arg(ctx, 1)) + kModelNodeItems), on);
  }
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000756C0) {
  NodeMarks(ctx, true);
}
GUEST_FUNCTION(00075700) {
  NodeMarks(ctx, false);
}
GUEST_FUNCTION(00075740) {
  InstanceMarks(ctx, true);
}
GUEST_FUNCTION(00075760) {
  InstanceMarks(ctx, false);
}
GUEST_FUNCTION(00075780) {
  ModelNodeSubtreeMarks(ctx, true);
}
GUEST_FUNCTION(000757B0) {
  ModelNodeSubtreeMarks(ctx, false);
}
GUEST_FUNCTION(000757E0) {
  ModelNodeOwnMarks(ctx, true);
}
GUEST_FUNCTION(00075820) {
  ModelNodeOwnMarks(ctx, false);
}
