// Small shared routines: the first options record's defaults, the overlay
// image commands of the services family, its message command, and the empty
// routine that many tables and chains use as a step that does nothing.
#include <cstdint>

#include "game/actors/actor_steps.h"
#include "game/display_record/display_record.h"
#include "game/files/files.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"
#include "game/resources/resource_cache.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace {

using guest::Call;
using guest::F;

// Fills the options record with defaults, loads and releases the overlay image, clears a four-word
// record before sending a message, and supplies a routine that only returns. The image load leaves
// its data address in kImageData and the release reads it back from there, so the load has to come
// first. Both test the setup mode word and do nothing in mode 1, so that word must hold the same
// answer at both calls for them to stay paired.
constexpr uint32_t kOptions = match_setup::kOptionsA;
constexpr uint32_t kSetupMode = 0x9C18F0;
constexpr uint32_t kNoImageMode = 1;  // the mode without the overlay image

constexpr uint32_t kImageFile = 0x142B40, kImageName = 0x142B30;  // strings
constexpr uint32_t kImageData = 0x9A542C;
constexpr uint32_t kImageTexture = 110;
constexpr uint32_t kImageLoadOption = 0x2000, kImageLoadFlags = 0x800, kImageReleaseOptions = 8;

constexpr uint32_t kBroadcastParameter = tasks::broadcast::kParameter;
constexpr uint32_t kClearedMessage = 0x20000;

// One halfword default: a byte offset from the start of the options record and the value stored
// there. For example {70, 100} writes 100 at kOptions + 70.
struct Default {
  uint32_t offset;
  uint16_t value;
};
// Fields +50, +54 and +56 come from the caller.
constexpr Default kDefaults[] = {
    {12, 1}, {14, 0}, {16, 1}, {18, 1},  {44, 0},   {48, 0},   {52, 128}, {58, 0},   {60, 0},
    {62, 0}, {64, 0}, {66, 0}, {68, 0},  {70, 100}, {72, 100}, {74, 100}, {76, 100}, {78, 0},
    {80, 0}, {82, 0}, {84, 0}, {96, 13}, {98, 10},  {100, 12}, {102, 8},  {104, 10},
};
constexpr uint32_t kDefaultsResult = 10;

}  // namespace

GUEST_FUNCTION(0005A1F0) {
  // eax is not written here, so a caller gets back whatever it held before.
  guest::Return(ctx);
}

GUEST_FUNCTION(0004FFA0) {
  for (const Default& d : kDefaults) guest::Write16(kOptions + d.offset, d.value);
  // Each argument is cut to its low 16 bits, as the fields are halfwords; 0x10005 is stored as 5.
  guest::Write16(kOptions + 50, static_cast<uint16_t>(guest::Arg(ctx, 0)));
  guest::Write16(kOptions + 54, static_cast<uint16_t>(guest::Arg(ctx, 1)));
  guest::Write16(kOptions + 56, static_cast<uint16_t>(guest::Arg(ctx, 2)));
  ctx.eax = kDefaultsResult;
  guest::Return(ctx);
}

GUEST_FUNCTION(0004FBF0) {
  if (guest::Read32(kSetupMode) != kNoImageMode) {
    Call(ctx, sub_00078350, {kImageLoadOption});
    // The handle is held across the data load and given back only after the texture call.
    const uint32_t handle = Call(ctx, sub_00077BF0, {kImageFile, 0});
    const uint32_t data = Call(ctx, sub_000759B0, {kImageName, kImageLoadFlags});
    guest::Write32(kImageData, data);
    Call(ctx, sub_000B2EA0, {data, kImageTexture});
    Call(ctx, sub_00077DE0, {handle});
    // Puts the load option back to 0; it was raised to 0x2000 only for the calls in between.
    Call(ctx, sub_00078350, {0});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(0004FC50) {
  if (guest::Read32(kSetupMode) != kNoImageMode) {
    Call(ctx, sub_00075020, {guest::Read32(kImageData), kImageReleaseOptions});
    Call(ctx, sub_000B2F30, {kImageTexture});
    Call(ctx, sub_000C05F0, {0, F(255.0f), F(0.0f), F(60.0f)});
    Call(ctx, sub_000C05F0, {1, F(0.0f), F(0.0f), F(0.0f)});
    Call(ctx, sub_000C0530, {0, 4});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(0004FCA0) {
  const uint32_t record = guest::Arg(ctx, 0);
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(record + 4 * i, 0);
  // The shared parameter word is zeroed before the message call, so no value from an earlier
  // message is left in it.
  guest::Write32(kBroadcastParameter, 0);
  Call(ctx, sub_0007BF50, {kClearedMessage});
  ctx.eax = 0;
  guest::Return(ctx);
}
