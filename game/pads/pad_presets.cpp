// The pad set-up, the auto-repeat presets and the reset of the player records.
//
// PadPreset (32 bytes): +0 first auto-repeat delay, +4 interval (frames); the
// other copied fields go to the configuration record unread.
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/vibration.h"
#include "runtime/cpu/guest_call.h"

using namespace pads;

GUEST_DECLARE(00014700);
GUEST_DECLARE(0007AA60);

namespace {

constexpr uint32_t kPreset1 = 0x955194, kPreset2 = 0x9551B4, kPreset3 = 0x9C10C0;
constexpr uint32_t kPresetInForce = 0x9C10B4, kDefaultPreset = 0x9C1220;
constexpr uint32_t kPresetSize = 32, kDriverParamsSize = 44;

uint32_t Resolve(uint32_t preset) {
  switch (preset) {
    case 1:
      return kPreset1;
    case 2:
      return kPreset2;
    case 3:
      return kPreset3;
    default:
      return preset;
  }
}

// {preset offset, configuration offset, width}
constexpr struct {
  uint32_t from, to, size;
} kPresetFields[] = {{0, 12, 4},  {4, 16, 4},  {8, 20, 1},  {9, 21, 1},  {12, 24, 4},
                     {16, 28, 1}, {17, 29, 1}, {18, 30, 1}, {19, 31, 1}, {20, 38, 1},
                     {25, 32, 1}, {26, 33, 1}, {27, 34, 1}, {28, 39, 1}, {29, 41, 1}};

}  // namespace

// () -> 0.
GUEST_FUNCTION(0007B980) {
  guest::Call(ctx, sub_00014700, {5, 0x9A6288, 12, 0x9A6390});
  guest::Call(ctx, sub_0001EA00, {3});
  uint8_t preset[kPresetSize];
  guest::ReadBytes(kPreset1, preset, sizeof preset);
  guest::WriteBytes(kPreset3, preset, sizeof preset);
  guest::Write32(kDefaultPreset, kPreset1);
  guest::Call(ctx, sub_0007B700, {kPreset1});
  guest::Call(ctx, sub_0007AA60);
  ctx.eax = 0;
  guest::Return(ctx);
}

// (preset: 1..3, 0 for the default, or an address) -> the preset in force before.
GUEST_FUNCTION(0007B700) {
  uint32_t preset = guest::Arg(ctx, 0);
  if (preset == 0) preset = guest::Read32(kDefaultPreset);
  preset = Resolve(preset);
  ctx.eax = guest::Read32(kPresetInForce);
  guest::Write32(kPresetInForce, preset);
  for (const auto& f : kPresetFields) {
    uint8_t bytes[4];
    guest::ReadBytes(preset + f.from, bytes, f.size);
    guest::WriteBytes(kConfig + f.to, bytes, f.size);
  }
  uint8_t params[kDriverParamsSize];
  guest::ReadBytes(kConfig, params, sizeof params);
  guest::WriteBytes(kDriverParams, params, sizeof params);
  guest::Return(ctx);
}

// () -> -1: every player's masks read as all bits until the first update.
GUEST_FUNCTION(0007AA60) {
  guest::Fill(kCombined + 4, 0, 0x9C1210 - (kCombined + 4));
  for (uint32_t player = 0; player < 4; ++player) {
    const uint32_t p = PlayerState(player);
    guest::Write32(p, 0xFFFFFFFF);
    guest::Fill(p + 4, 0, 24);
    guest::Fill(p + word::kPrevious, 0xFF, word::kStatus - word::kPrevious);
    guest::Write32(p + word::kLatch, 0xFFFFFFFF);
  }
  ctx.eax = 0xFFFFFFFF;
  guest::Return(ctx);
}
