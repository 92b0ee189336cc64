// The environment tuning block and the four environment presets.
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::sound;

namespace {

// Case() answers with a position in this list, which also indexes kPresets, so both must keep the
// same order.
constexpr uint32_t kPresetBodies[] = {0xC18A5, 0xC18C5, 0xC1900, 0xC194C};
constexpr guest::JumpTable kPresetCases{"sound environment preset table 0xC1A20", 0xC1A20,
                                        kPresetBodies};

struct Preset {
  float f[6];
  uint32_t block;
};
constexpr Preset kPresets[] = {
    {{0.4f, 1.0f, 0.2f, 0.75f, 0.01f, 0.45f}, 0x9923AC},
    {{1.0f, 1.0f, 0.5f, 0.5f, 0.01f, 0.55f}, 0x992240},
    {{1.0f, 0.7f, 1.0f, 1.0f, 0.025f, 0.0f}, 0x992004},
    {{0.4f, 1.0f, 1.0f, 0.5f, 0.01f, 0.45f}, 0x992378},
};

// f goes out in the order of kTuningFloats, 0x9BD018 first and 0x9BD02C last.
void SetFloats(const float (&f)[6]) {
  for (int i = 0; i < 6; ++i) guest::WriteF32(kTuningFloats[i], f[i]);
}

void SetInts(const int32_t (&ints)[8], int32_t i8) {
  for (uint32_t i = 0; i < 8; ++i) {
    guest::Write32(kTuningInts + 4 * i, static_cast<uint32_t>(ints[i]));
  }
  // This ninth word directly follows the eight: 0x9BC8A4 + 4 * 8 = 0x9BC8C4.
  guest::Write32(kTuningI8, static_cast<uint32_t>(i8));
}

void ClearArguments() {
  guest::Write32(kEnvironmentA, 0);
  guest::Write32(kEnvironmentB, 0);
}

}  // namespace

// Changes only the values in memory; it makes no library call, as the presets do.
GUEST_FUNCTION(000C17F0) {
  SetFloats({0.9f, 0.5f, 5.0f, 0.6f, 0.1f, 0.0f});
  SetInts({250, 250, 10, 45, 45, 0, 30, 30}, 0);
  ClearArguments();
  guest::Write8(kEnvironmentFlag, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000C1880) {
  ClearArguments();
  ctx.eax = 0;
  guest::Return(ctx);
}

// (mode, a, b, ignored).
GUEST_FUNCTION(000C1890) {
  const uint32_t mode = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  const uint32_t object = guest::Read32(kSoundObject);
  // Unsigned, so mode 0 wraps to 0xFFFFFFFF and comes here with modes above 4; a and b are dropped
  // and the tuning numbers keep their earlier values.
  if (mode - 1 >= 4) {
    ClearArguments();
    ctx.eax = CallSound(ctx, library::kEnvironment, {object, kDefaultPreset, 1});
    return guest::Return(ctx);
  }
  const int body = kPresetCases.Case(mode - 1);
  if (body == guest::JumpTable::kUnknown) kPresetCases.Trap(ctx, mode - 1);
  const Preset& p = kPresets[body];
  SetFloats(p.f);
  // The library's result is the answer; the writes that follow leave eax alone.
  ctx.eax = CallSound(ctx, library::kEnvironment, {object, p.block, 1});
  // All four modes share these integers; only the floats and the block come from the table.
  SetInts({170, 185, 190, 65, 60, 60, 70, 70}, 40);
  guest::Write32(kEnvironmentA, a);
  guest::Write32(kEnvironmentB, b);
  guest::Return(ctx);
}
