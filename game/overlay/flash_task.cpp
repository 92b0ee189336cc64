// The flash: an expanding, fading disc around a point for 28 frames, drawn
// as a textured fan over an optional black screen. Its style and colour
// scheme come from its flags through the game image's tables.
#include "game/overlay/overlay.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::overlay;

namespace {

namespace flash {
// The centre and texture coordinates are handed to the fan by address, so their place in the
// record matters. The start case does not fill in flags, centre, radius or coordinates; they must
// be there before the first update.
constexpr uint32_t kState = 0, kFlags = 4, kFramesLeft = 8, kColourStep = 12, kColourValue = 16,
                   kBlackFrames = 20, kCentre = 40, kRadius = 52, kUv = 56, kShrinkStep = 64;
// These flags lie above the low byte, whose low four bits pick the fan style and high four bits
// the colour scheme.
constexpr uint32_t kBlendA = 0x100, kBlendB = 0x200, kLinearShrink = 0x400, kBlack = 0x1000;
constexpr uint32_t kRunning = 1, kEndRequested = 240, kEnding = 241;
constexpr int32_t kFrames = 28, kShrinkFrom = 13;
}  // namespace flash

constexpr uint32_t kStateBodies[] = {0xC1111, 0xC1147, 0xC1373, 0xC1379, 0xC1382};
constexpr guest::JumpTable kStates{"flash task states", kFlashStateCases, kStateBodies};
enum { kStart, kRun, kEnd, kDelete, kNothing };

// Indexed by the case that kFans returns, so the order must match that table.
constexpr uint16_t kFanFlags[] = {0x617, 0x627, 0x637, 0x647, 0x607};
constexpr uint16_t kPlainFan = 0x600;

constexpr uint32_t kColourBodies[] = {0xC11A1, 0xC11B9, 0xC11CE, 0xC11DB, 0xC11F0,
                                      0xC120B, 0xC121E, 0xC1234, 0xC1253};
constexpr guest::JumpTable kColours{"flash colour schemes", kFlashColourCases, kColourBodies};
// Schemes come as multiples of 16, so 0xC0 to 0xF0 lie past the table and draw no fan.
constexpr uint32_t kLastScheme = 176;
// One centre plus 33 rim colours: 32 segments have 33 rim points when the last one closes the
// circle.
constexpr uint32_t kSegments = 32, kFanColours = kSegments + 2;

// The fan cases' bodies are known only by their order in the routine.
constexpr guest::JumpTable kFans =
    guest::JumpTable::Ranked("flash fan styles", kFlashFanCases, 5, 0xC1147, 0xC1373);

struct Colours {
  uint32_t centre, rim;
};

// The centre and rim colours of the scheme, or nothing for the scheme
// without colours, which then draws no fan.
bool SchemeColours(X86Context& ctx, uint32_t scheme, int32_t v, Colours& out) {
  if (scheme > kLastScheme) return false;
  const uint32_t entry = guest::ByteTableEntry(kFlashColourBytes, scheme);
  // The value v falls from 0x0F00 by 137 a frame. On the first frame shifted is 0xF0 and grey is
  // 15 * 0x11111100 = 0xFFFFFF00; on the second, v is 3703, giving 0xE7 and 0xEEEEEE00. The last
  // of the 28 draws has v = 141, so grey is 0.
  const uint32_t shifted = static_cast<uint32_t>(v >> 4);
  const uint32_t grey = static_cast<uint32_t>(v / 256) * 0x11111100u;
  switch (kColours.Case(entry)) {
    case 0:
      // In cases 0 to 3 only the rim's low byte fades: OR with 0x0F takes it from 0xFF down to
      // 0x0F in steps of 16.
      out = {0xFFFFFF00, shifted | 0xFFFFFF0F};
      return true;
    case 1:
      out = {0, shifted | 0x0F};
      return true;
    case 2:
      out = {0xFFFFFFFF, shifted | 0xFFFFFF0F};
      return true;
    case 3:
      out = {0x000000FF, shifted | 0x0F};
      return true;
    case 4:
      // In cases 4 to 7 the rim's upper three bytes darken instead. Adding 255 cannot carry, as
      // grey's low byte is zero.
      out = {0xFFFFFF00, grey + 255};
      return true;
    case 5:
      out = {0xFFFFFFFF, grey + 255};
      return true;
    case 6:
      out = {0xFFFFFF00, grey};
      return true;
    case 7:
      out = {0xFFFFFFFF, grey};
      return true;
    case 8:
      return false;
    default:
      kColours.Trap(ctx, entry);
  }
}

uint16_t FanFlags(X86Context& ctx, uint32_t style) {
  if (style > 4) return kPlainFan;
  const int fan = kFans.Case(style);
  if (fan == guest::JumpTable::kUnknown) kFans.Trap(ctx, style);
  return kFanFlags[fan];
}

void DrawFan(X86Context& ctx, uint32_t data, uint32_t flags) {
  const uint16_t fan_flags = FanFlags(ctx, flags & 0xF);
  Colours c;
  if (!SchemeColours(ctx, flags & 0xF0,
                     static_cast<int32_t>(guest::Read32(data + flash::kColourValue)), c))
    return;
  // The colours live on the guest stack, so the space is taken only after the early return above
  // and given back once the fan call is done.
  ctx.esp -= 4 * kFanColours;
  const uint32_t colours = ctx.esp;
  guest::Write32(colours, c.centre);
  for (uint32_t i = 1; i < kFanColours; ++i) guest::Write32(colours + 4 * i, c.rim);
  // Blend A wins over B when both are set; the chosen byte goes into the top byte of the argument.
  uint32_t blend = 0x10;
  if ((flags & flash::kBlendA) != 0) {
    blend = 0x20;
  } else if ((flags & flash::kBlendB) != 0) {
    blend = 0;
  }
  guest::Call(
      ctx, sub_000B52D0,
      {data + flash::kCentre, colours, data + flash::kUv, guest::Read32(data + flash::kRadius),
       guest::F(0.0f), kSegments, blend << 24, 0, fan_flags});
  ctx.esp += 4 * kFanColours;
}

void DrawBlack(X86Context& ctx) {
  if (guest::Call(ctx, sub_000B3330, {0, 0}) == 0) return;
  guest::Call(ctx, sub_000B33C0, {0x46});
  guest::Call(ctx, sub_000B3400, {320, 240});
  guest::Call(ctx, sub_000B3440, {640, 480});
  guest::Call(ctx, sub_000B3460, {0x000000FF});
  guest::Call(ctx, sub_000B3590);
}

void Run(X86Context& ctx, uint32_t data) {
  const uint32_t flags = guest::Read32(data + flash::kFlags);
  // Drawing comes before the counting, so a paused flash stays on screen unchanged.
  DrawFan(ctx, data, flags);
  if ((flags & flash::kBlack) != 0 && guest::Read32(data + flash::kBlackFrames) != 0)
    DrawBlack(ctx);
  if (guest::Read16(kPauseWord) != 0) return;
  // The test for zero stops the count from wrapping; starting at 4, it allows black on the first
  // four unpaused frames.
  if (const uint32_t black = guest::Read32(data + flash::kBlackFrames))
    guest::Write32(data + flash::kBlackFrames, black - 1);
  guest::Write32(data + flash::kColourValue, guest::Read32(data + flash::kColourValue) -
                                                 guest::Read32(data + flash::kColourStep));
  const int32_t left = static_cast<int32_t>(guest::Read32(data + flash::kFramesLeft)) - 1;
  guest::Write32(data + flash::kFramesLeft, static_cast<uint32_t>(left));
  // The count runs from 28, so the first 14 updates leave the radius alone, the next 13 (13 left
  // down to 1) change it, and the 28th asks for the end, which a later call carries out.
  if (left <= 0) {
    guest::Write32(data + flash::kState, flash::kEndRequested);
  } else if (left <= flash::kShrinkFrom) {
    const float radius = guest::ReadF32(data + flash::kRadius);
    guest::WriteF32(data + flash::kRadius, (flags & flash::kLinearShrink) != 0
                                               ? radius - guest::ReadF32(data + flash::kShrinkStep)
                                               : radius * guest::ReadF32(kFlashShrinkScale));
  }
}

}  // namespace

// (data, message): a message with bit 0 asks the flash to end.
GUEST_FUNCTION(000C10C0) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  if (message != 0) {
    // The message only changes the state; the record is given up on a later call with message 0.
    if ((message & 1) != 0) guest::Write32(data + flash::kState, flash::kEndRequested);
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(data + flash::kState);
  if (state > flash::kEnding) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kFlashStateBytes, state);
  switch (kStates.Case(entry)) {
    case kStart:
      guest::Write32(data + flash::kFramesLeft, flash::kFrames);
      guest::Write32(data + flash::kColourStep, 137);
      // 28 steps of 137 make 3836, just under 0x0F00 = 3840, so the value never goes negative
      // during the flash.
      guest::Write32(data + flash::kColourValue, 0x0F00);
      // The linear step is a fixed share of the starting radius, so it has to be worked out before
      // Run changes the radius.
      if ((guest::Read32(data + flash::kFlags) & flash::kLinearShrink) != 0)
        guest::WriteF32(data + flash::kShrinkStep,
                        guest::ReadF32(data + flash::kRadius) * guest::ReadF32(kFlashShrinkStep));
      guest::Write32(data + flash::kBlackFrames, 4);
      guest::Write32(data + flash::kState, flash::kRunning);
      // The first frame is drawn in the same call that sets the flash up.
      Run(ctx, data);
      break;
    case kRun:
      Run(ctx, data);
      break;
    case kEnd:
      guest::Write32(data + flash::kState, flash::kEnding);
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kDelete:
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kNothing:
      break;
    default:
      kStates.Trap(ctx, entry);
  }
  guest::Return(ctx);
}
