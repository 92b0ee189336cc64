// Volume percentages to attenuations. The stream's scale runs to 120, so a
// stream percentage above 50 stores a positive value, which its users clamp
// to 0 when they apply it.
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"

using namespace game::sound;

namespace {

// Guest 32-bit arithmetic: products wrap, divisions truncate toward zero.
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t Attenuation(int32_t percent, int32_t scale) {
  const int32_t s = Mul(Mul(percent, 100) / 100, scale) / 100;
  if (s == 60) return 0;
  if (s == 0) return -10000;
  return Mul(s, 100) / 6 - 1000;
}

void SetVolume(X86Context& ctx, uint32_t option, int32_t scale, uint32_t word) {
  int32_t percent = static_cast<int32_t>(guest::Arg(ctx, 0));
  if (percent < 0) percent = static_cast<int16_t>(guest::Read16(option));
  const int32_t value = Attenuation(percent, scale);
  guest::Write32(word, static_cast<uint32_t>(value));
  ctx.eax = static_cast<uint32_t>(value);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000C1A30) {
  SetVolume(ctx, kStreamOption, 120, kStreamVolume);
}

GUEST_FUNCTION(000C1AB0) {
  SetVolume(ctx, kEffectsOption, 60, kEffectsVolume);
}
