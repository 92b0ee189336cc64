// AnimatedPoint: its class, its value node and controllers, and the value
// callback through which tracks set it. A point a path step placed stays in
// the path node's space until it is read or set again; the first reader
// transforms it once, so later reads cost nothing until the path moves it.
#include "game/scene/animated_points.h"

#include "game/classes/class_for_key.h"
#include "game/classes/class_registry.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/scene/animated_values.h"
#include "game/scene/curves.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::scene::points;
using game::classes::Descriptor;

namespace {

// Manages points whose coordinates are set directly or by animation tracks. An update hands the
// value node a callback, and that callback turns each channel into either one coordinate or a
// position on the path node's curve. Coordinates and the state word are shared by all of this: the
// node-space bit says which space x, y and z are in, so code that reads or partly changes them has
// to resolve that bit first.
constexpr uint32_t kPathLow = 0x140960;   // f32
constexpr uint32_t kPathHigh = 0x13FD38;  // f64

// These are case numbers, not channel numbers: the callback subtracts kFirstChannel before the
// lookup, so channel 5 is looked up as entry 1.
enum Channel { kPath = 0, kSetX = 1, kSetY = 2, kSetZ = 3 };

// The parent is read from the class descriptor at each call, so release and reset chain to
// whatever slot the parent holds at that moment.
uint32_t ParentSlot(uint32_t k) {
  return Descriptor{Descriptor{kPointClass}.parent()}.slot(k);
}

uint32_t ClassToMake() {
  const uint32_t override_class = guest::Read32(kClassOverride);
  return override_class != 0 ? override_class : kPointClass;
}

// Clearing happens before setting, so a bit named in both masks ends up set. With set 2 and clear
// 3, a state of 1 or 3 becomes 2; bits outside both masks are kept.
void MarkStored(uint32_t point, uint32_t set, uint32_t clear) {
  guest::Write32(point + kState, (guest::Read32(point + kState) & ~clear) | set);
}

// The scene node that carries the path: the node the value node holds.
uint32_t PathNode(uint32_t point) {
  const uint32_t value_node = guest::Read32(point + kValueNode);
  return value_node != 0 ? guest::Read32(value_node + game::scene::values::kHeld) : 0;
}

// The bit is cleared even when there is no path node; the coordinates then stand as they are and
// are taken as world space from there on.
void Refresh(X86Context& ctx, uint32_t point) {
  const uint32_t state = guest::Read32(point + kState);
  if ((state & kInNodeSpace) == 0) return;
  if (const uint32_t node = PathNode(point)) {
    // The node's world matrix is used on the next line, so a pending node is updated first.
    if (game::scene::Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
    // Source and destination are the same address. A second pass would transform the point twice,
    // which is why the bit has to be cleared afterwards.
    guest::Call(ctx, sub_000336C0, {node + game::scene::kWorld, point + kX, point + kX});
  }
  guest::Write32(point + kState, guest::Read32(point + kState) & ~kInNodeSpace);
}

// The refresh through its entry (the point in edi), as the game's setters
// and its copy-out call it.
void RefreshThroughEntry(X86Context& ctx, uint32_t point) {
  guest::Call(ctx, sub_00026F00, {}, {.edi = point});
}

// Writes one coordinate as raw float bits. The refresh must come first: if the point were still in
// node space, the new world coordinate would be mixed with two node-space ones, and clearing the
// bit would leave those two untransformed for good.
void SetCoordinate(X86Context& ctx, uint32_t point, uint32_t field, uint32_t value) {
  RefreshThroughEntry(ctx, point);
  guest::Write32(point + field, value);
  MarkStored(point, kStored, kInNodeSpace);
}

// The path position, clamped into [0, 1] and written back when clamped,
// places the point on the path node's curve, in that node's space.
void FollowPath(X86Context& ctx, uint32_t point, uint32_t value) {
  maths::Real t(ctx, guest::ReadF32(value));
  if (t < maths::Fld(ctx, kPathLow)) {
    t = maths::Real(ctx, 0.0);
    // The clamped value goes back through the caller's pointer, and this happens even if no curve
    // is found below.
    guest::WriteF32(value, 0.0f);
  }
  if (t > maths::Real(ctx, guest::ReadF64(kPathHigh))) {
    t = maths::Real(ctx, 1.0);
    guest::WriteF32(value, 1.0f);
  }
  const uint32_t node = PathNode(point);
  const uint32_t curve = node != 0 ? guest::Read32(node + game::scene::kAttached) : 0;
  if (curve == 0) return;  // nothing to follow: the point stays
  // Borrows 16 bytes of guest stack for the curve position; esp has to be restored before
  // returning.
  const uint32_t saved = ctx.esp;
  ctx.esp -= 16;
  const uint32_t at = ctx.esp;
  guest::Call(ctx, sub_0001F530, {at, curve, guest::F(t.f32())});
  guest::Call(ctx, sub_00026F50, {point, at});
  ctx.esp = saved;
  // Must follow the store above, because sub_00026F50 clears the node-space bit. Set any earlier,
  // the bit would be lost and readers would take the curve position for a world position.
  MarkStored(point, kInNodeSpace, 0);
}

}  // namespace

GUEST_FUNCTION(00027280) {
  ctx.eax = guest::Call(ctx, sub_00012D20,
                        {kPointClass, game::classes::kNodeBaseClass, game::scene::kCategoryText,
                         kClassName, kDescriptorSize, kInstanceSize});
  const Descriptor d{kPointClass};
  // The slots are written after the registration call, so these four entries stand whatever that
  // call left in them.
  d.slot(game::classes::kRelease) = 0x26E50;
  d.slot(game::classes::kReset) = 0x26E80;
  d.slot(kSlotInitialise) = 0x271F0;
  d.slot(kSlotSetChannel) = 0x270E0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00026E30) {
  ctx.eax = guest::Call(ctx, sub_00012E50, {ClassToMake()});
  guest::Return(ctx);
}

// A failed instance allocation gives 0 rather than a point never filled.
GUEST_FUNCTION(00026EB0) {
  const uint32_t tpl = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (tpl == 0) return guest::Return(ctx);
  // The template's key selects the class, with the override and the point class passed along for
  // the choice.
  const uint32_t cls = game::classes::ClassForKey(ctx, guest::Read32(tpl + kTplClassKey),
                                                  kClassOverride, kPointClass);
  const uint32_t point = guest::Call(ctx, sub_00012E50, {cls});
  if (point != 0) {
    // The initialiser is taken from the instance's own descriptor, so a point made from another
    // class runs that class's version.
    guest::CallAddress(ctx, Descriptor{guest::Read32(point)}.slot(kSlotInitialise), {point, tpl});
  }
  ctx.eax = point;
  guest::Return(ctx);
}

// Can run again on a live point, but the controllers field must already hold 0 or a valid chain,
// since a nonzero value is released. The value node is left alone.
GUEST_FUNCTION(000271F0) {
  const uint32_t point = guest::Arg(ctx, 0), tpl = guest::Arg(ctx, 1);
  guest::WriteBytes(point + kX, guest::Host(tpl + kTplPoint), 12);
  MarkStored(point, kStored, kInNodeSpace | kStored);
  if (const uint32_t old = guest::Read32(point + kControllers)) {
    guest::Call(ctx, sub_0001E7F0, {old});
  }
  const uint32_t description = guest::Read32(tpl + kTplControllers);
  const uint32_t chain = guest::Call(ctx, sub_0001E6C0, {description});
  guest::Write32(point + kControllers, chain);
  // Takes both the new chain and the description it was made from, so it can only follow the
  // creation.
  guest::Call(ctx, sub_0001E650, {chain, description});
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00027260) {
  const uint32_t point = guest::Arg(ctx, 0), tpl = guest::Arg(ctx, 1);
  if (point != 0 && tpl != 0) guest::Call(ctx, sub_000271F0, {point, tpl});
  guest::Return(ctx);
}

// Both owned objects go first and their fields are zeroed; the parent's release comes last because
// the steps before it still read the point.
GUEST_FUNCTION(00026E50) {
  const uint32_t point = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0001E7F0, {guest::Read32(point + kControllers)});
  guest::Write32(point + kControllers, 0);
  guest::Call(ctx, sub_000119C0, {guest::Read32(point + kValueNode)});
  guest::Write32(point + kValueNode, 0);
  guest::CallAddress(ctx, ParentSlot(game::classes::kRelease), {point});
  guest::Return(ctx);
}

GUEST_FUNCTION(00026E80) {
  const uint32_t cls = guest::Arg(ctx, 0);
  // The override is dropped only when it names the class being reset, so ClassToMake falls back to
  // kPointClass.
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  guest::CallAddress(ctx, ParentSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}

GUEST_FUNCTION(00026DF0) {
  const uint32_t point = guest::Arg(ctx, 0), animation = guest::Arg(ctx, 1);
  if (point != 0 && animation != 0) {
    // The old value node is released before its field is overwritten, as the point holds the only
    // reference used here. The coordinates and state do not change.
    guest::Call(ctx, sub_000119C0, {guest::Read32(point + kValueNode)});
    guest::Write32(point + kValueNode,
                   guest::Call(ctx, sub_00011900, {guest::Read32(animation + kAnimTemplate)}));
    guest::Call(ctx, sub_0001DB10,
                {guest::Read32(point + kControllers), guest::Read32(animation + kAnimValues)});
  }
  guest::Return(ctx);
}

// (point, start time): restarts the point's animations; a null point (a
// light's missing target) is ignored.
GUEST_FUNCTION(00026DC0) {
  const uint32_t point = guest::Arg(ctx, 0), t = guest::Arg(ctx, 1);
  if (point == 0) return guest::Return(ctx);
  guest::Call(ctx, sub_00011070, {guest::Read32(point + kValueNode), t});
  guest::Call(ctx, sub_0001DAE0, {guest::Read32(point + kControllers), t});
  guest::Return(ctx);
}

GUEST_FUNCTION(000271C0) {
  const uint32_t point = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (point != 0) {
    // The point travels as the callback's context and comes back as its first argument; 0x270E0 is
    // the channel setter below. The value node runs before the controllers, whose result is
    // returned.
    guest::Call(ctx, sub_000110D0, {guest::Read32(point + kValueNode), point, 0x270E0});
    ctx.eax = guest::Call(ctx, sub_0001DA70, {guest::Read32(point + kControllers)});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000270E0) {
  const uint32_t point = guest::Arg(ctx, 0), channel = guest::Arg(ctx, 1);
  const uint32_t value = guest::Arg(ctx, 2);
  // The range check has to precede the subtraction: channel 3 would wrap to 0xFFFFFFFF. Channel 6
  // passes and gives entry 2.
  if (point == 0 || channel < kFirstChannel || channel > kLastChannel) return guest::Return(ctx);
  const uint32_t entry = channel - kFirstChannel;
  switch (kChannelCases.Case(entry)) {
    case kPath:
      FollowPath(ctx, point, value);
      break;
    case kSetX:
      SetCoordinate(ctx, point, kX, guest::Read32(value));
      break;
    case kSetY:
      SetCoordinate(ctx, point, kY, guest::Read32(value));
      break;
    case kSetZ:
      SetCoordinate(ctx, point, kZ, guest::Read32(value));
      break;
    default:
      return kChannelCases.Jump(ctx, entry);
  }
  guest::Return(ctx);
}

// All three coordinates are replaced, so no refresh is needed: the old space no longer matters and
// its bit is simply cleared.
GUEST_FUNCTION(00026F50) {
  const uint32_t point = guest::Arg(ctx, 0), values = guest::Arg(ctx, 1);
  if (point != 0 && values != 0) {
    guest::WriteBytes(point + kX, guest::Host(values), 12);
    MarkStored(point, kStored, kInNodeSpace | kStored);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00026F90) {
  SetCoordinate(ctx, guest::Arg(ctx, 0), kX, guest::Arg(ctx, 1));
  guest::Return(ctx);
}
GUEST_FUNCTION(00026FF0) {
  SetCoordinate(ctx, guest::Arg(ctx, 0), kY, guest::Arg(ctx, 1));
  guest::Return(ctx);
}
GUEST_FUNCTION(00027050) {
  SetCoordinate(ctx, guest::Arg(ctx, 0), kZ, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00026F00) {
  Refresh(ctx, ctx.edi);
  guest::Return(ctx);
}

// Reading can change the point: a node-space position is converted in place before the copy, so
// the caller receives world coordinates.
GUEST_FUNCTION(000270B0) {
  const uint32_t point = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  if (point != 0 && out != 0) {
    RefreshThroughEntry(ctx, point);
    guest::WriteBytes(out, guest::Host(point + kX), 12);
  }
  guest::Return(ctx);
}
