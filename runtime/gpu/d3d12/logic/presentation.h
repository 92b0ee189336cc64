// Decisions of presentation: where the picture sits in the window, the gamma
// table, swap-chain sizes and present flags, and when targets are rebuilt
// for a new render scale.
#pragma once

#include <array>
#include <cstdint>

namespace gpu::d3d12 {

struct FloatRect {
  float x, y, width, height;
};

// The picture's viewport in a window of w × h: as large as fits at 16:9 (wide)
// or 4:3, centred, with black bars on the other axis.
FloatRect Letterbox(uint32_t w, uint32_t h, bool wide);

// The 256 × 1 gamma texture from a ramp of 256 red, 256 green, 256 blue
// bytes: texel i = blue[i], green[i], red[i], 255. Returns whether the ramp
// is not the identity (only then is the table applied).
bool GammaTexels(const uint8_t* ramp, std::array<uint8_t, 1024>& texels);

// A swap chain is never smaller than 1 × 1 (a minimised window is 0 × 0).
inline uint32_t SwapExtent(int32_t client) {
  return client < 1 ? 1u : static_cast<uint32_t>(client);
}

struct PresentMode {
  uint32_t interval;
  uint32_t flags;
};
PresentMode ChoosePresent(bool vsync, bool tearing);

// Targets are rebuilt only for a real change of the render scale.
inline bool ScaleChanged(float in_use, float wanted) {
  const float d = wanted - in_use;
  return d > 0.0001f || d < -0.0001f;
}

// Host size of a guest size at a render scale: rounded, at least 1.
uint32_t Scaled(float scale, uint32_t guest);

}  // namespace gpu::d3d12
