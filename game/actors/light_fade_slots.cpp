/*
 * Runs a record's four light slots from one task: creating the task clears the slots, and each
 * unpaused step visits those that are active. A visit first moves the light with the view if the
 * slot asks for it, then advances the fade, then turns the new fade into the light's colour.
 * Recreate ties a light and a fresh entry to a slot but leaves its flags at 0, so the slot stays
 * idle until kActive is set. A fade that ends deletes its own entry and marks the slot finished.
 */
#include "game/actors/light_fade_slots.h"

#include "game/camera/camera.h"
#include "game/entries/entry_lists.h"
#include "game/lights/lights.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/pads/pause.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(0004F6E0);  // (record): the four slots cleared
GUEST_DECLARE(0004F8C0);  // (record, x): the four slots stepped
GUEST_DECLARE(0004F600);  // (record, slot, x) -> 0, 1 or -1
GUEST_DECLARE(0004F7D0);  // esi = slot, (record, x): the light's colour

namespace game::actors::fade_slots {

namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kColourScale = 0x1409C4, kOffsetScale = 0x1419DC;

// Listed in the order of the Body enum, because the switch in Handler compares the index from Case
// with those names.
constexpr uint32_t kTaskBodies[] = {0x4FA68, 0x4FA6E, 0x4FA8B, 0x4FA91, 0x4FA9A};
constexpr guest::JumpTable kTaskStates{"light fade task states", 0x4FAA0, kTaskBodies};
constexpr uint32_t kTaskStateBytes = 0x4FAB4;
enum Body { kStart, kStep, kStop, kDelete, kIdle };

// Forgets the entry and the light without deleting either, so an entry still in use has to be
// deleted first, as Recreate does.
void Clear(uint32_t slot) {
  guest::Write32(slot + kFlags, 0);
  guest::Write16(slot + kWordA, 0);
  guest::Write16(slot + kWordB, 0);
  // Bytes 8 to 27 of the slot. The two colours start at 28 and keep their old values.
  guest::Fill(slot + kFade, 0, 20);  // fade, speed, offset
  guest::Write32(slot + kEntry, 0);
  guest::Write32(slot + kLight, 0);
}

// One slot's fade: 0 inactive, 1 running, -1 finished in this step.
int32_t FadeStep(X86Context& ctx, uint32_t slot) {
  uint32_t flags = guest::Read32(slot + kFlags);
  if (!(flags & kActive)) return 0;
  const Real low = Fld(ctx, maths::kZero), high = Fld(ctx, maths::kUnit);
  const Real s = Fld(ctx, slot + kSpeed);
  // A speed of zero holds the fade where it is while the slot still counts as running.
  if (s == low) return 1;
  Fstp(slot + kFade, Fld(ctx, slot + kFade) + s);
  const bool down = s < low;
  // Read back after the store, so the end test sees the fade as the slot holds it, in single
  // precision.
  const Real t = Fld(ctx, slot + kFade);
  if (down ? !(t <= low) : !(t >= high)) return 1;
  // Overshoot is cut off at the end reached: 0.9 with speed 0.25 gives 1.15 and is stored as 1.0.
  // Ping-pong then turns the speed to -0.25, so the next step gives 0.75; a loop restarts at 0.0
  // instead. With both flags set, ping-pong wins.
  guest::WriteF32(slot + kFade, down ? 0.0f : 1.0f);
  if (flags & kPingPong) {
    Fstp(slot + kSpeed, -s);
    return 1;
  }
  if (flags & kLoop) {
    guest::WriteF32(slot + kFade, down ? 1.0f : 0.0f);
    return 1;
  }
  guest::WriteF32(slot + kSpeed, 0.0f);
  // Drops kActive, kPingPong and kLoop but keeps kFollowsView. With kActive gone, Recreate will
  // not delete the entry a second time, although its address stays in the slot.
  flags = (flags & ~0x27u) | kFinished;
  guest::Write32(slot + kFlags, flags);
  guest::Call(ctx, sub_00028000, {guest::Read32(slot + kEntry)});
  return -1;
}

// Blends from colour B at fade 0 to colour A at fade 1; a slot with zero speed shows A whatever
// its fade. A slot that FadeStep has just finished is left alone, since its entry is already
// deleted.
void ColourStep(X86Context& ctx, uint32_t slot) {
  if (guest::Read32(slot + kFlags) & kFinished) return;
  const bool still = Fld(ctx, slot + kSpeed) == Fld(ctx, maths::kZero);
  const Real t = Fld(ctx, slot + kFade), scale = Fld(ctx, kColourScale);
  uint32_t colour = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const Real a = Fld(ctx, slot + kColourA + 4 * i), b = Fld(ctx, slot + kColourB + 4 * i);
    const Real c = still ? a : b + t * (a - b);
    // Component 0 lands in the lowest byte and the top byte stays 0. The mask wraps a value above
    // 255 instead of limiting it.
    colour |= (crt::TruncateToInt(ctx, (c * scale).value()) & 0xFF) << (8 * i);
  }
  guest::Call(ctx, sub_00019580, {guest::Read32(slot + kLight), colour});
}

void StepSlots(X86Context& ctx, uint32_t record, uint32_t x) {
  const uint32_t view = guest::Call(ctx, sub_0003E210);
  for (uint32_t n = 0; n < kSlotCount; ++n) {
    const uint32_t slot = Slot(record, n);
    if (!(guest::Read32(slot + kFlags) & kActive)) continue;
    if (guest::Read32(slot + kFlags) & kFollowsView) {
      // The first 12 bytes hold the scaled offset; the last 12 receive the vector made from it and
      // the view's matrix, which becomes the light's position.
      render_device::Locals v(ctx, 24);
      const Real k = Fld(ctx, kOffsetScale);
      for (uint32_t i = 0; i < 3; ++i) Fstp(v.at(4 * i), Fld(ctx, slot + kOffset + 4 * i) * k);
      const uint32_t m = guest::Call(ctx, sub_000144A0, {view});
      guest::Call(ctx, sub_000336C0, {m, v.at(), v.at(12)});
      guest::Call(ctx, sub_00019630, {guest::Read32(slot + kLight), v.at(12)});
    }
    // The fade goes first so that the colour uses this step's value.
    guest::Call(ctx, sub_0004F600, {record, slot, x});
    guest::Call(ctx, sub_0004F7D0, {record, x}, {.esi = slot});
  }
}

uint32_t Recreate(X86Context& ctx, uint32_t record, uint32_t light, uint32_t n) {
  const uint32_t slot = Slot(record, n);
  if (guest::Read32(slot + kFlags) & kActive)
    guest::Call(ctx, sub_00028000, {guest::Read32(slot + kEntry)});
  if (light == 0) {
    guest::Write32(slot + kFlags, 0);
    return 0;
  }
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {kEntryId, kEntryList, kEntryPriority});
  guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kEntryTagByte), light});
  guest::Call(ctx, sub_00027710, {entry, kLightEntryHandler, 0, kEntryPriority});
  // Has to come before the two writes below, as it zeroes both fields, and after the old entry was
  // deleted through the slot.
  Clear(slot);
  guest::Write32(slot + kEntry, entry);
  guest::Write32(slot + kLight, light);
  return slot;
}

void Handler(X86Context& ctx) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    // Bit 0 just records state 240; the state is acted on in a later call with message 0. Other
    // non-zero messages are answered with 0.
    if (message & 1) {
      guest::Write32(data + kTaskState, 240);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(data + kTaskState);
  // The byte table is indexed by states 0 to 241, so a larger one must not reach it.
  if (state > 241) return guest::Return(ctx);
  const uint32_t record = guest::Read32(data + kTaskRecord),
                 x = guest::Read32(data + kTaskArgument);
  switch (kTaskStates.Case(guest::ByteTableEntry(kTaskStateBytes, state))) {
    case kStart:
      guest::Write32(data + kTaskState, 1);
      [[fallthrough]];
    case kStep:
      if (guest::Read16(pads::pause::kWord) == 0) guest::Call(ctx, sub_0004F8C0, {record, x});
      break;
    case kStop:
      guest::Write32(data + kTaskState, 241);
      [[fallthrough]];
    case kDelete:
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kIdle:
      break;
    default:
      return kTaskStates.Jump(ctx, guest::ByteTableEntry(kTaskStateBytes, state));
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

}  // namespace game::actors::fade_slots

using namespace game::actors::fade_slots;

// (record, x) -> the task's data, or 0.
GUEST_FUNCTION(0004FBB0) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1);
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {kTaskPriority, kTaskHandler, 12});
  // If no task could be made, the slots are left as they were.
  if (data != 0) {
    guest::Write32(data + kTaskState, 0);
    guest::Write32(data + kTaskArgument, x);
    guest::Write32(data + kTaskRecord, record);
    guest::Call(ctx, sub_0004F6E0, {record});
  }
  ctx.eax = data;
  guest::Return(ctx);
}

// (data, message) -> 1 when a message was taken.
GUEST_FUNCTION(0004FA30) {
  Handler(ctx);
}

// (record, x): the four slots stepped.
GUEST_FUNCTION(0004F8C0) {
  StepSlots(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (record, slot, x) -> 0 inactive, 1 running, -1 finished.
GUEST_FUNCTION(0004F600) {
  ctx.eax = static_cast<uint32_t>(FadeStep(ctx, guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// esi = slot, (record, x) -> 0: the light's colour from the slot.
GUEST_FUNCTION(0004F7D0) {
  ColourStep(ctx, ctx.esi);
  ctx.eax = 0;
  guest::Return(ctx);
}

// (record): the four slots cleared.
GUEST_FUNCTION(0004F6E0) {
  for (uint32_t n = 0; n < kSlotCount; ++n) Clear(Slot(guest::Arg(ctx, 0), n));
  guest::Return(ctx);
}

// (record, light, n) -> slot n made anew for the light, or 0 for no light.
GUEST_FUNCTION(0004F980) {
  ctx.eax = Recreate(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
