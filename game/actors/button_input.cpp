// A fighter's pad word becomes its input words: mapped through the port's
// button assignment, mirrored with the facing, handed to the slot-data
// recorder, then split into held, pressed and released buttons; the analysis
// adds recent, double and long-held presses.
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/button_input.h"
#include "game/camera/camera.h"
#include "game/match_setup/setup_block.h"
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/guest_call.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Read16;
using guest::Read32;
using guest::Write16;
using guest::Write32;

constexpr uint32_t kDefaultConfig = 0x14D4D4;
constexpr uint32_t kInputOff = 0x10;

// The meaning of mask depends on the table: in the direction tables it is the bit to set, while in
// kButtons it is a byte offset into the port's configuration.
struct Bit {
  uint32_t raw;
  uint16_t mask;
};
// Directions with the mapping mode set: the stick only.
constexpr Bit kStickDirections[] = {{0x80000, 1}, {0x40000, 2}, {0x10000, 4}, {0x20000, 8}};
// Without it either the stick or the pad's cross.
constexpr Bit kBothDirections[] = {{0x80008, 1}, {0x40004, 2}, {0x10001, 4}, {0x20002, 8}};
// Buttons, each taking the mask at its offset of the port's configuration.
constexpr Bit kButtons[] = {{0x200, 0}, {0x100, 2},  {0x400, 4},
                            {0x800, 6}, {0x4000, 8}, {0x8000, 10}};
// Reads the seventh configuration word, at byte 12. Only the branch for mapping mode 0 looks at
// this button.
constexpr uint32_t kExtraButton = 0x2000, kExtraConfig = 12;

constexpr uint32_t kFaceFromNode = 0x40;      // +292: face by +396
constexpr uint32_t kFaceFromNode2 = 0x10;     // +296: the same
constexpr uint32_t kMirrorInverted = 0x2000;  // +308
constexpr uint32_t kNoAutoGuard = 0x400000;   // +296
constexpr uint32_t kButtonsOnly = 0x20000, kNoButtons = 0x80000000u, kButtonBitsMask = 0x3A0F;
constexpr uint32_t kOverrideFilter = 0x40000, kFilteredButtons = 0xC580;
constexpr uint32_t kMirrored = 0x100;

// ORs together the masks of all raw bits found, so two buttons configured with the same mask merge
// into one. A direction entry matches when either of its raw bits is set: in mode 0, raw 0x80200
// gives direction 1 plus the mask stored at config + 0.
uint32_t MapButtons(uint32_t config, uint32_t raw) {
  uint32_t mask = 0;
  if (Read16(kMappingMode) != 0) {
    for (const Bit& b : kStickDirections) mask |= (raw & b.raw) ? b.mask : 0;
  } else {
    for (const Bit& b : kBothDirections) mask |= (raw & b.raw) ? b.mask : 0;
    if (raw & kExtraButton) mask |= Read16(config + kExtraConfig);
  }
  for (const Bit& b : kButtons) {
    if (raw & b.raw) mask |= Read16(config + b.mask);
  }
  return mask & 0xFFFF;
}

}  // namespace

GUEST_FUNCTION(00052F40) {
  uint8_t defaults[kPortConfigBytes];
  guest::ReadBytes(kDefaultConfig, defaults, sizeof defaults);
  for (uint32_t port = 0; port < kPorts; ++port) {
    guest::WriteBytes(kPortConfigs + kPortConfigBytes * port, defaults, sizeof defaults);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00052FC0) {
  ctx.eax = MapButtons(Arg(ctx, 0), Arg(ctx, 1));
  guest::Return(ctx);
}

// Runs before the analysis in 00053270, which relies on the held and pressed words written here.
GUEST_FUNCTION(000534C0) {
  const uint32_t actor = Arg(ctx, 0), raw = Arg(ctx, 1);
  const uint32_t port = Read32(actor + kActorPort);
  const bool by_node = (Read32(actor + kActorStatus) & kFaceFromNode) ||
                       (Read32(actor + kActorLocks) & kFaceFromNode2);
  const uint32_t heading = guest::Call(ctx, sub_0003E230, {0});
  const uint32_t angle = heading + Read32(actor + (by_node ? kActorNodeFacing : kActorFacing));
  // Only bit 15 of the sum decides, so the angle may wrap freely. Heading 0x6000 plus facing
  // 0x3000 gives 0x9000, which is not mirrored; 0x2000 plus 0x3000 gives 0x5000, which is.
  bool mirror = (angle & 0x8000) == 0;
  if (Read32(actor + kActorControlFlags) & kMirrorInverted) mirror = !mirror;

  uint32_t w = 0;
  // Input off leaves nothing for the recorder, not even the facing mark.
  if ((Read32(actor + kActorFlags) & kInputOff) == 0) {
    const uint32_t flags284 = Read32(actor + kActorProtection);
    const uint32_t flags296 = Read32(actor + kActorLocks);
    w = raw;
    // A nonzero field here means the raw word is already in mapped form: it skips the
    // configuration, the left-right swap and the 0x400 rule.
    if (Read32(actor + kActorNoVibration) == 0) {
      w = MapButtons(kPortConfigs + kPortConfigBytes * port, raw);
      // Swaps direction bits 1 and 2 and leaves 4 and 8 alone, so 0x0009 becomes 0x000A. With both
      // bits set the word is unchanged.
      if (mirror) w = (w & ~3u) | ((w & 1) << 1) | ((w & 2) >> 1);
      if ((flags296 & kNoAutoGuard) == 0 && ((flags284 & 1) || (w & 0x80))) w |= 0x400;
    }
    if ((flags284 & 1) && (w & 2)) w |= 0x80;
    // With both lock flags set these two lines leave nothing, since one removes the bits of
    // kButtonBitsMask and the other keeps only those.
    if (flags296 & kNoButtons) w &= ~kButtonBitsMask;
    if (flags296 & kButtonsOnly) w &= kButtonBitsMask;
    // Added after the masks because 0x100 lies outside kButtonBitsMask; set earlier, it would be
    // lost under kButtonsOnly.
    if (mirror) w |= kMirrored;
  }
  // The call is made even with input off, with a word of 0, and its result replaces the word for
  // everything below.
  uint32_t e = guest::Call(ctx, sub_0005C110, {port, w, 0});
  if (const uint32_t record = Read32(actor + kActorControl)) {
    const uint32_t word = Read32(record);
    if (word & kOverrideFilter) {
      // The request works once: its bit is cleared in the control record as it is applied. The
      // filter 0xC580 drops the four directions but keeps the facing mark 0x100.
      Write32(record, word & ~kOverrideFilter);
      e &= kFilteredButtons;
    }
  }
  // The old word must be read before kHeld is overwritten, or no edge would show. Old 0x0011 and
  // new 0x0030 give pressed 0x0020 and released 0x0001.
  const uint16_t old = Read16(actor + kHeld), now = static_cast<uint16_t>(e);
  Write16(actor + kPreviousButtons, old);
  Write16(actor + kHeld, now);
  Write16(actor + kPressed, now & ~old);
  Write16(actor + kPressedCopy, now & ~old);
  Write16(actor + kReleased, old & ~now);
  guest::Return(ctx);
}

GUEST_FUNCTION(00053270) {
  const uint32_t actor = Arg(ctx, 0);
  if (Read32(actor + kActorFlags) & kInputOff) {
    // Only the eight words are cleared; the hold and since counters keep their values until input
    // is on again.
    for (uint32_t i = 0; i < kInputWords; ++i) Write16(actor + kPreviousButtons + 2 * i, 0);
    guest::Return(ctx);
    return;
  }
  const uint32_t held = Read16(actor + kHeld), pressed = Read16(actor + kPressed);
  const uint32_t old_double = Read16(actor + kDouble);
  const uint32_t since_any = Read32(actor + kSinceAnyPress);
  uint32_t doubles = 0, long_holds = 0, recent = 0;
  for (uint32_t i = 0; i < kButtonBits; ++i) {
    const uint32_t m = 1u << i;
    const uint32_t hold_at = actor + kHoldFrames + 4 * i, since_at = actor + kSincePress + 4 * i;
    uint32_t hold = Read32(hold_at), since = Read32(since_at);
    if (pressed & m) {
      // A double press needs the same bit again within 12 frames and no other press between, since
      // another press restarts since_any and leaves it smaller than since. Pressed at frames 0 and
      // 6, both counters read 5 and the bit counts; with another button at frame 3, since_any
      // reads 2 and it does not.
      if (since <= 11 && since_any >= since) doubles |= m;
      since = 0;
      hold = 0;
      recent |= m;
    } else {
      if (held & m) {
        ++hold;
        // The double mark survives for up to 16 further frames while the button stays down, and is
        // lost at once on release.
        if (hold <= 16 && (old_double & m)) doubles |= m;
      } else {
        hold = 0;
      }
      ++since;
      // Recent covers the press frame and the four after it, whether or not the button is still
      // held.
      if (since <= 4) recent |= m;
    }
    if (hold > 2) long_holds |= m;
    Write32(hold_at, hold);
    Write32(since_at, since);
  }
  const uint32_t frames = Read32(actor + kInputFrames);
  if (frames <= 999) Write32(actor + kInputFrames, frames + 1);
  // Updated after the loop, because each bit compares against the value from before this frame's
  // presses.
  Write32(actor + kSinceAnyPress, pressed == 0 ? since_any + 1 : 0);
  Write16(actor + kDouble, static_cast<uint16_t>(doubles));
  Write16(actor + kLongHold, static_cast<uint16_t>(long_holds));
  Write16(actor + kRecent, static_cast<uint16_t>(recent));
  guest::Return(ctx);
}

// Returns 0 when the guard bit is not recent or the directions do not fit, otherwise 1, or 2 once
// kInputFrames has reached the option. That counter stops at 1000, so a larger option value never
// yields 2.
GUEST_FUNCTION(000531D0) {
  constexpr uint32_t kGuard = 0x200, kChargeOption = match_setup::kOptionsAChargeFrames,
                     kSideStepKind = 0x800;
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t n = Read16(actor + kHeld) & 0xF;
  const bool side = (Read32(actor + kActorMoveFlags) & kSideStepKind) && (n & 4);
  uint32_t result = 0;
  if ((Read16(actor + kRecent) & kGuard) && (n == 0 || (n & 8) || side)) {
    const int32_t frames = static_cast<int32_t>(Read32(actor + kInputFrames));
    result = frames >= static_cast<int16_t>(Read16(kChargeOption)) ? 2 : 1;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

GUEST_FUNCTION(00053250) {
  constexpr uint32_t kKeepFrames = 0x400000;
  const uint32_t actor = Arg(ctx, 0);
  if ((Read32(actor + kActorMoveFlags) & kKeepFrames) == 0) Write32(actor + kInputFrames, 0);
  guest::Return(ctx);
}

// Takes the address of the input block, not of the actor, hence the subtraction of kInputBlock.
// Since counters start at 100, beyond the limit of 11, so the first press after a reset cannot
// count as a double.
GUEST_FUNCTION(000530A0) {
  const uint32_t block = Arg(ctx, 0);
  for (uint32_t i = 0; i < kButtonBits; ++i) {
    Write32(block + (kHoldFrames - kInputBlock) + 4 * i, 0);
    Write32(block + (kSincePress - kInputBlock) + 4 * i, kSinceReset);
  }
  Write32(block + (kSinceAnyPress - kInputBlock), 0);
  Write32(block + (kInputFrames - kInputBlock), 0);
  guest::Return(ctx);
}

// Clears the same eight words as the input-off path of the analysis; the frame counters are not
// touched.
GUEST_FUNCTION(000530E0) {
  const uint32_t actor = Arg(ctx, 0);
  for (uint32_t i = 0; i < kInputWords; ++i) Write16(actor + kPreviousButtons + 2 * i, 0);
  guest::Return(ctx);
}
