// The per-draw constant block of the generated shaders, filled from the
// captured state. Matrices are stored transposed (four-float row r holds
// column r), which is what the shaders' default packing and their row-vector
// multiplies read as the guest's own matrix.
#pragma once

#include <cstdint>

#include "runtime/gpu/shaders/draw_constants.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"

namespace gpu::vulkan {

struct DrawInputs {
  uint32_t target_width, target_height;  // guest size of the colour target
  bool program;                          // a vertex program draws
  bool pretransformed;
  const FixedKey* fixed;                              // for fixed-function draws
  std::array<std::array<float, 2>, 4> texture_sizes;  // 0 without a texture
};

void FillDrawConstants(const State& state, const DrawInputs& in, DrawConstants& out);

// (R, G, B, A) / 255 of an ARGB word.
void ColorOf(uint32_t argb, float* out);

}  // namespace gpu::vulkan
