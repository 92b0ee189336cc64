/*
 * Computes picture placement, the gamma table, present settings and host sizes from the arguments
 * alone, keeping no state between calls.
 */
#include "runtime/gpu/d3d12/logic/presentation.h"

#include <algorithm>
#include <cmath>

#include "runtime/gpu/d3d12/logic/numbers.h"

namespace gpu::d3d12 {

FloatRect Letterbox(uint32_t w, uint32_t h, bool wide) {
  const float aspect = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  // A wide picture in 1920 × 1200 is capped at width 1920, giving height 1080 and bars of 60.
  const float pw = std::min(aspect * H, W);
  const float ph = pw / aspect;
  return {(W - pw) / 2, (H - ph) / 2, pw, ph};
}

bool GammaTexels(const uint8_t* ramp, std::array<uint8_t, 1024>& texels) {
  bool changed = false;
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t r = ramp[i], g = ramp[256 + i], b = ramp[512 + i];
    texels[i * 4 + 0] = b;
    texels[i * 4 + 1] = g;
    texels[i * 4 + 2] = r;
    texels[i * 4 + 3] = 255;
    changed = changed || r != i || g != i || b != i;
  }
  return changed;
}

PresentMode ChoosePresent(bool vsync, bool tearing) {
  if (vsync) return {1, 0};
  // DXGI accepts the tearing flag only with interval 0.
  return {0, tearing ? kPresentAllowTearing : 0u};
}

uint32_t Scaled(float scale, uint32_t guest) {
  const long n = std::lroundf(scale * static_cast<float>(guest));
  // Halves round away from zero: 1.5 × 3 gives 5.
  return n < 1 ? 1u : static_cast<uint32_t>(n);
}

}  // namespace gpu::d3d12
