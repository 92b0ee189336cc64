// Value steppers: a 16-bit setting changed with left and right by any
// player, clamped to [min, max] and wrapping. Arguments (value address, min,
// max, flags): the low four bits of flags switch the step sound on; flags
// above 15 step every frame while held instead of by auto-repeat.
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;

namespace {

struct Step {
  uint32_t value_at;
  int16_t min, max, value, entry;
  uint8_t flags;
};

Step Begin(const X86Context& ctx) {
  Step s;
  s.value_at = guest::Arg(ctx, 0);
  s.min = static_cast<int16_t>(guest::Arg(ctx, 1));
  s.max = static_cast<int16_t>(guest::Arg(ctx, 2));
  s.flags = static_cast<uint8_t>(guest::Arg(ctx, 3));
  s.entry = static_cast<int16_t>(guest::Read16(s.value_at));
  s.value = s.entry;
  if (s.value < s.min) s.value = s.min;
  if (s.value > s.max) s.value = s.max;
  guest::Write16(s.value_at, static_cast<uint16_t>(s.value));
  return s;
}

uint32_t Held() {
  return guest::Read32(kCombined + word::kHeld);
}
uint32_t StepMask(const Step& s) {
  return s.flags <= 15 ? guest::Read32(kCombined + word::kRepeat) : Held();
}

void Move(X86Context& ctx, Step& s, int delta, bool skip_13) {
  if (s.flags & 0xF) PostSound(ctx, kHorizontalStep);
  s.value = static_cast<int16_t>(s.value + delta);
  if (skip_13 && s.value == 13 && guest::Call(ctx, sub_00035B70) < 2) {
    s.value = static_cast<int16_t>(s.value + delta);
  }
  if (s.value > s.max) s.value = s.min;
  if (s.value < s.min) s.value = s.max;
  guest::Write16(s.value_at, static_cast<uint16_t>(s.value));
}

// Both directions may apply in one frame; the result says whether the value
// changed since entry.
void BothWays(X86Context& ctx, uint32_t disallowed, bool always_repeat) {
  Step s = Begin(ctx);
  ctx.eax = 0;
  if ((Held() & disallowed) == 0) {
    const uint32_t mask = always_repeat ? guest::Read32(kCombined + word::kRepeat) : StepMask(s);
    if (mask & kStickRight) Move(ctx, s, +1, false);
    if (mask & kStickLeft) Move(ctx, s, -1, false);
    ctx.eax = s.value != s.entry;
  }
  guest::Return(ctx);
}

// Right or left, right first; the result is the direction taken.
void OneWay(X86Context& ctx, bool skip_13) {
  Step s = Begin(ctx);
  ctx.eax = 0;
  if ((Held() & 0xFFF3FFF3u) == 0) {
    const uint32_t mask = StepMask(s);
    if (mask & kStickRight) {
      Move(ctx, s, +1, skip_13);
      ctx.eax = 1;
    } else if (mask & kStickLeft) {
      Move(ctx, s, -1, skip_13);
      ctx.eax = 0xFFFFFFFF;
    }
  }
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(0007A610) {
  BothWays(ctx, 0xFFF0FFF0u, false);
}
GUEST_FUNCTION(0007A6E0) {
  BothWays(ctx, 0xFF90FFF0u, true);
}
GUEST_FUNCTION(0007A7C0) {
  OneWay(ctx, false);
}
// Value 13 needs a second controller.
GUEST_FUNCTION(0007A870) {
  OneWay(ctx, true);
}
