// The screen fade: one task whose record holds four animated channels
// (alpha, grey level, rotation, scale) moving toward their targets, drawn as
// a full-screen quad every frame until it is finished. Game code steers it
// through the runtime's fade setters, which find it in g_fade_record.
#include "game/overlay/overlay.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::overlay;

namespace {

namespace fade {
// Byte offsets into the task's record. The state is 32 bits, the flags, list flag, delay and
// repeat are 16, and the arrived mask and layer are single bytes.
constexpr uint32_t kState = 0, kSetterBits = 4, kFlags = 6, kListFlag = 8, kArrived = 10,
                   kLayer = 11, kDelay = 12, kRepeat = 14, kChannels = 16;
// Each channel is four floats, so channel k's field sits at 16 + 16 * k + field; the grey level's
// current value is at 16 + 16 + 12 = 44.
constexpr uint32_t kChannelBytes = 16, kRemaining = 0, kStep = 4, kTarget = 8, kCurrent = 12;
constexpr uint16_t kFinished = 0x1, kEndRequest = 0x2, kFinishOnArrival = 0x4, kScreen = 0x8,
                   kRotate = 0x10, kScale = 0x20, kStopWhilePaused = 0x40, kPass26 = 0x80,
                   kPass36 = 0x100, kPass46 = 0x200, kListFlag4 = 0x400, kKeepLayer = 0x1000;
constexpr uint32_t kEnded = 241, kDefaultLayer = 7, kAllArrived = 15;
}  // namespace fade

// The enum below follows the order of these bodies, because the task switches on the index that
// Case returns.
constexpr uint32_t kBodies[] = {0xC075F, 0xC07AB, 0xC07B9, 0xC07BF, 0xC07CE};
constexpr guest::JumpTable kCases{"fade task states", kFadeStateCases, kBodies};
enum { kStart, kRun, kEndNow, kEnd, kNothing };
constexpr uint32_t kLastState = 241;

constexpr uint32_t kListFlag4 = 4, kClearListFlag4 = ~4u;

float Channel(uint32_t data, uint32_t k, uint32_t field) {
  return guest::ReadF32(data + fade::kChannels + fade::kChannelBytes * k + field);
}

// Clearing the global record lets another fade start, since the start case turns a new one away
// while it is set.
void End(X86Context& ctx, uint32_t data) {
  guest::Write32(data + fade::kState, fade::kEnded);
  guest::Write32(kFadeRecord, 0);
  guest::Call(ctx, sub_0007C010, {data});
}

// Moves every channel one frame; true when all four have arrived.
bool Advance(uint32_t data) {
  const float zero = guest::ReadF32(kZero), one = guest::ReadF32(kOne);
  bool all = true;
  // A channel with no frames remaining counts as arrived, so this also returns true on every call
  // after the last arrival. With 2 frames remaining, the first call adds the step and returns
  // false; the second lands on the target.
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t c = data + fade::kChannels + fade::kChannelBytes * k;
    float remaining = guest::ReadF32(c + fade::kRemaining);
    if (!(remaining > zero)) continue;
    guest::WriteF32(c + fade::kCurrent,
                    guest::ReadF32(c + fade::kCurrent) + guest::ReadF32(c + fade::kStep));
    remaining -= one;
    guest::WriteF32(c + fade::kRemaining, remaining);
    if (remaining > zero) {
      all = false;
    } else {
      // The steps' rounding never shows: an arriving channel lands on its target.
      guest::Write32(c + fade::kCurrent, guest::Read32(c + fade::kTarget));
      guest::At<uint8_t>(data + fade::kArrived) |= 1 << k;
    }
  }
  return all;
}

// Only the movement stops here while paused or delayed; Run still draws the fade at its current
// values.
void Update(uint32_t data, uint16_t flags) {
  if ((flags & fade::kStopWhilePaused) != 0 && guest::Read16(kPauseWord) != 0) return;
  // A delay of 3 spends three frames standing still, and the channels first move on the fourth.
  if (const uint16_t delay = guest::Read16(data + fade::kDelay)) {
    guest::Write16(data + fade::kDelay, delay - 1);
    return;
  }
  if (!Advance(data)) return;
  bool finished = (flags & fade::kFinishOnArrival) != 0;
  if (!finished) {
    const uint16_t repeat = guest::Read16(data + fade::kRepeat);
    // Repeat counts frames with every channel at rest, the arrival frame included: a value of 3
    // goes to 2, 1, then 0, which finishes the fade. With 0 and no finish-on-arrival flag, the
    // fade stays on screen at its targets.
    if (repeat != 0) {
      guest::Write16(data + fade::kRepeat, repeat - 1);
      finished = repeat == 1;
    }
  }
  if (finished) guest::At<uint16_t>(data + fade::kFlags) |= fade::kFinished;
}

void Draw(X86Context& ctx, uint32_t data, uint16_t flags) {
  // Unless the flag keeps it, the layer byte is overwritten on every drawn frame.
  if ((flags & fade::kKeepLayer) == 0) guest::Write8(data + fade::kLayer, fade::kDefaultLayer);
  if ((flags & fade::kListFlag4) != 0) {
    // Bit 0 remembers that this fade set the list flag, so that Run can clear it once the fade has
    // finished.
    guest::At<uint16_t>(data + fade::kListFlag) |= 1;
    guest::Call(ctx, sub_000B3620, {kListFlag4});
  } else {
    guest::At<uint16_t>(data + fade::kListFlag) &= ~1;
    guest::Call(ctx, sub_000B9320, {kClearListFlag4});
  }
  if (guest::Call(ctx, sub_000B3330, {0, guest::Read8(data + fade::kLayer)}) == 0) return;
  // When several pass flags are set, the first one tested wins; with none, the pass call is
  // skipped.
  uint32_t pass = 0;
  if ((flags & fade::kPass26) != 0) {
    pass = 0x26;
  } else if ((flags & fade::kPass36) != 0) {
    pass = 0x36;
  } else if ((flags & fade::kPass46) != 0) {
    pass = 0x46;
  }
  if (pass != 0) guest::Call(ctx, sub_000B33C0, {pass});
  guest::Call(ctx, sub_000B3400, {320, 240});
  guest::Call(ctx, sub_000B3440, {640, 480});
  // Rotation and scale take effect only together with the screen flag.
  if ((flags & fade::kScreen) != 0) {
    guest::Call(ctx, sub_000B33E0, {16});
    if ((flags & fade::kRotate) != 0)
      guest::Call(ctx, sub_000B34F0, {guest::F(Channel(data, 2, fade::kCurrent))});
    if ((flags & fade::kScale) != 0)
      guest::Call(ctx, sub_000B34D0, {guest::F(Channel(data, 3, fade::kCurrent))});
  }
  // Fractions are dropped, so 254.9 gives 254.
  const uint32_t alpha = crt::TruncateToInt(ctx, Channel(data, 0, fade::kCurrent));
  const uint32_t grey = crt::TruncateToInt(ctx, Channel(data, 1, fade::kCurrent));
  guest::Call(ctx, sub_000B34B0, {alpha});
  guest::Call(ctx, sub_000B3480, {grey, grey, grey});
  guest::Call(ctx, sub_000B3590);
}

void Run(X86Context& ctx, uint32_t data) {
  const uint16_t flags = guest::Read16(data + fade::kFlags);
  // An end request is tested first, so it also removes a fade that has already finished.
  if ((flags & fade::kEndRequest) != 0) return End(ctx, data);
  if ((flags & fade::kFinished) != 0) {
    // A finished fade keeps its record and draws nothing; the list flag is dropped only once
    // because bit 0 is cleared with it.
    if ((guest::Read16(data + fade::kListFlag) & 1) != 0) {
      guest::At<uint16_t>(data + fade::kListFlag) &= ~1;
      guest::Call(ctx, sub_000B9320, {kClearListFlag4});
    }
    return;
  }
  Update(data, flags);
  // The flags are read again because Update may have changed them. The frame that finishes the
  // fade is still drawn, and the branch above takes over on the next one.
  Draw(ctx, data, guest::Read16(data + fade::kFlags) & ~fade::kFinished);
}

}  // namespace

// (data, message): messages other than 0 are ignored.
GUEST_FUNCTION(000C0730) {
  const uint32_t data = guest::Arg(ctx, 0);
  const uint32_t state = guest::Read32(data + fade::kState);
  // The limit keeps the state inside the byte table read below.
  if (guest::Arg(ctx, 1) != 0 || state > kLastState) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kFadeStateBytes, state);
  switch (kCases.Case(entry)) {
    case kStart:
      // Only one fade runs at a time: a second one gives up its own record and leaves the running
      // one alone.
      if (guest::Read32(kFadeRecord) != 0) {
        guest::Call(ctx, sub_0007C010, {data});
        break;
      }
      guest::Write32(kFadeRecord, data);
      // The fill starts after the state word, which is set separately below.
      guest::Fill(data + fade::kSetterBits, 0, kFadeBytes - fade::kSetterBits);
      // A new fade starts out finished, so it neither moves nor draws until its flags are changed.
      guest::Write16(data + fade::kFlags, fade::kFinished);
      guest::Write8(data + fade::kLayer, fade::kDefaultLayer);
      guest::Write32(data + fade::kState, state + 1);
      break;
    case kRun:
      Run(ctx, data);
      break;
    case kEndNow:
      End(ctx, data);
      break;
    case kEnd:
      guest::Write32(kFadeRecord, 0);
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kNothing:
      break;
    default:
      kCases.Trap(ctx, entry);
  }
  guest::Return(ctx);
}
