// The CameraView class: registration, creation from a CameraViewData record,
// construct, release, class reset and the property setter.
#include <atomic>

#include "game/classes/class_registry.h"
#include "game/classes/release.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_points.h"
#include "game/scene/animated_values.h"
#include "game/scene/matrix_builders.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::render_device;
using namespace game::render_device::view;
using game::classes::Descriptor;
using game::classes::kNodeBaseClass;

namespace {

constexpr uint32_t kCategory = 0x13FD5C, kClassName = 0x13FD8C;
constexpr uint32_t kDescriptorSize = 68, kInstanceSize = 140;
constexpr uint32_t kInitialiseSlot = 5, kPropertySlot = 6;

// The property setter's nine bodies in code order, for numbers 1..12.
constexpr uint32_t kPropertyCases = 0x142FC;
constexpr uint32_t kProperties = 12;
const guest::JumpTable kPropertyTable = guest::JumpTable::Ranked(
    "view properties", kPropertyCases, kProperties, 0x14200, kPropertyCases);
enum Property { kEyeX, kEyeY, kEyeZ, kTargetX, kSetRoll, kSetP0, kSetNear, kSetFar, kNothing };

std::atomic<uint32_t> s_released_current{0};

uint32_t ParentSlot(uint32_t slot) {
  return Descriptor{kNodeBaseClass}.slot(slot);
}

// A component of the eye or target position replaced and stored back.
void SetComponent(X86Context& ctx, uint32_t object, uint32_t index, uint32_t value) {
  Locals l(ctx, 16);
  guest::Call(ctx, sub_000270B0, {object, l.at()});
  guest::Write32(l.at(4 * index), value);
  guest::Call(ctx, sub_00026F50, {object, l.at()});
}

}  // namespace

// Registration: the parent's slots, then the view's own.
GUEST_FUNCTION(000145A0) {
  ctx.eax =
      guest::Call(ctx, sub_00012D20,
                  {kClass, kNodeBaseClass, kCategory, kClassName, kDescriptorSize, kInstanceSize});
  const Descriptor d{kClass};
  d.slot(game::classes::kConstruct) = 0x13650;
  d.slot(game::classes::kRelease) = 0x144F0;
  d.slot(game::classes::kReset) = 0x13690;
  d.slot(kInitialiseSlot) = 0x140D0;
  d.slot(kPropertySlot) = 0x14200;
  guest::Return(ctx);
}

// () -> a new view of the override class or CameraView, or 0.
GUEST_FUNCTION(000135E0) {
  const uint32_t override_class = guest::Read32(kClassOverride);
  ctx.eax = guest::Call(ctx, sub_00012E50, {override_class != 0 ? override_class : kClass});
  guest::Return(ctx);
}

// (CameraViewData) -> a view of the record's class, initialised from it; 0
// for no record or when no instance could be made.
GUEST_FUNCTION(00013600) {
  const uint32_t record = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (record == 0) return guest::Return(ctx);
  const uint32_t key = guest::Read32(record + kDataKey);
  uint32_t cls = key != 0 ? guest::Call(ctx, sub_00012EB0, {key}) : 0;
  if (cls == 0) cls = guest::Read32(kClassOverride);
  if (cls == 0) cls = kClass;
  const uint32_t v = guest::Call(ctx, sub_00012E50, {cls});
  if (v != 0) guest::CallAddress(ctx, Descriptor{cls}.slot(kInitialiseSlot), {v, record});
  ctx.eax = v;
  guest::Return(ctx);
}

// Construct (view): matrix and inverse stale, and the two position objects.
GUEST_FUNCTION(00013650) {
  const uint32_t v = guest::Arg(ctx, 0);
  const uint32_t r = guest::CallAddress(ctx, ParentSlot(game::classes::kConstruct), {v});
  ctx.eax = r;
  if (static_cast<int32_t>(r) < 0) return guest::Return(ctx);
  guest::Write32(v + kFlags, guest::Read32(v + kFlags) | kMatrixStale | kInverseStale);
  guest::Write32(v + kEye, guest::Call(ctx, sub_00026E30));
  guest::Write32(v + kTarget, guest::Call(ctx, sub_00026E30));
  ctx.eax = 0;
  guest::Return(ctx);
}

// Release (view): its ValueNode, its eye and target by their counts and its
// inverse record. The current view word keeps a released view until the next
// view is applied. The game releases its current view when a mode ends and
// applies the next mode's view before anything reads the word again, so this
// is recorded once as information, not as a fault.
GUEST_FUNCTION(000144F0) {
  const uint32_t v = guest::Arg(ctx, 0);
  if (const uint32_t node = guest::Read32(v + kValueNode)) {
    guest::Call(ctx, sub_000119C0, {node});
  }
  game::classes::ReleaseHolder(ctx, guest::Read32(v + kEye));
  game::classes::ReleaseHolder(ctx, guest::Read32(v + kTarget));
  if (const uint32_t inverse = guest::Read32(v + kInverse)) {
    guest::Call(ctx, sub_0001C230, {inverse});
  }
  if (guest::Read32(kCurrent) == v && logx::FirstFew(s_released_current, 1)) {
    logx::Write(logx::kInfo,
                "camera view %08X released while it is the current view; it stays current until "
                "the next view is applied",
                v);
  }
  guest::CallAddress(ctx, ParentSlot(game::classes::kRelease), {v});
  guest::Return(ctx);
}

// Class reset (class).
GUEST_FUNCTION(00013690) {
  const uint32_t cls = guest::Arg(ctx, 0);
  if (guest::Read32(kClassOverride) == cls) guest::Write32(kClassOverride, 0);
  if (cls == kClass) guest::Write32(kCurrent, 0);
  guest::CallAddress(ctx, ParentSlot(game::classes::kReset), {cls});
  guest::Return(ctx);
}

// Initialise (view, CameraViewData) -> 0.
GUEST_FUNCTION(000140D0) {
  const uint32_t v = guest::Arg(ctx, 0), rec = guest::Arg(ctx, 1);
  const uint32_t flags = guest::Read16(rec + kDataFlags);
  guest::Write32(v + kFlags, flags);
  for (uint32_t i = 0; i < 4; ++i) {
    const int16_t edge = static_cast<int16_t>(guest::Read16(rec + kDataViewport + 2 * i));
    guest::WriteF32(v + kLeft + 4 * i, static_cast<float>(edge));
  }
  guest::Write32(v + kClipLeft, guest::Read32(rec + kDataClipX));
  guest::Write32(v + kClipTop, guest::Read32(rec + kDataClipY));
  guest::Call(ctx, sub_00027260, {guest::Read32(v + kEye), guest::Read32(rec + kDataEye)});
  guest::Call(ctx, sub_00027260, {guest::Read32(v + kTarget), guest::Read32(rec + kDataTarget)});
  guest::Write32(v + kNear, guest::Read32(rec + kDataNear));
  guest::Write32(v + kFar, guest::Read32(rec + kDataFar));
  if ((flags & kExplicitUp) == 0) {
    guest::Call(ctx, sub_00014070, {v, guest::Read32(rec + kDataRoll)});
  } else {
    const uint32_t up = guest::Read32(rec + kDataUp);
    guest::Call(ctx, sub_00013F00, {v, up != 0 ? up : kDefaultUp});
  }
  const int16_t kind = static_cast<int16_t>(guest::Read16(rec + kDataKind));
  if (kind >= 1 && kind <= 3) {
    guest::Write8(v + kKind, static_cast<uint8_t>(kind));
    const uint32_t params = kind == 1 ? 2 : 4;
    for (uint32_t i = 0; i < params; ++i) {
      guest::Write32(v + kP0 + 4 * i, guest::Read32(rec + kDataParams + 4 * i));
    }
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Set property (view, number 1..12, value address).
GUEST_FUNCTION(00014200) {
  const uint32_t v = guest::Arg(ctx, 0), number = guest::Arg(ctx, 1);
  const uint32_t value_at = guest::Arg(ctx, 2);
  if (v == 0 || number - 1 >= kProperties) return guest::Return(ctx);
  const int body = kPropertyTable.Case(number - 1);
  if (body == guest::JumpTable::kUnknown) kPropertyTable.Trap(ctx, number - 1);
  const uint32_t value = guest::Read32(value_at);
  switch (body) {
    case kEyeX:
    case kEyeY:
    case kEyeZ:
      SetComponent(ctx, guest::Read32(v + kEye), static_cast<uint32_t>(body - kEyeX), value);
      break;
    case kTargetX:
      SetComponent(ctx, guest::Read32(v + kTarget), 0, value);
      break;
    case kSetRoll:
      guest::Call(ctx, sub_00014070, {v, value});
      break;
    case kSetP0:
      guest::Call(ctx, sub_00013390, {v, value});
      break;
    case kSetNear:
      guest::Write32(v + kNear, value);
      break;
    case kSetFar:
      guest::Write32(v + kFar, value);
      break;
    default:
      break;
  }
  guest::Return(ctx);
}
