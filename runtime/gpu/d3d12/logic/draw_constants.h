// The per-draw constant block the generated shaders read (b1), computed from
// the guest state on the processor: surface and fog values, combiner
// constants, texture sizes, bump matrices, and for fixed-function vertices
// the matrices and lights.
#pragma once

#include <cstdint>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/shaders/draw_constants.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"

namespace gpu::d3d12 {

struct ConstantInputs {
  bool program = false;    // a vertex program draws
  bool transform = false;  // fixed-function vertices that are not pretransformed
  FixedKey fixed{};
  uint32_t extent_width = 0, extent_height = 0;  // guest size of the drawn surface
  uint8_t topology = kTopologyTriangles;
  float point_ratio = 1.0f;  // host over guest width of the drawn target
  bool is_target[4] = {};
  float stage_scale[4] = {1, 1, 1, 1};
  float spread[4] = {};
};

// `c` must be zeroed by the caller.
void FillDrawConstants(const State& state, const ConstantInputs& in, DrawConstants& c);

// The vertex-shader cache key of a draw (the vertex program's hash is kept
// in its shader once computed), and the pixel-shader cache key.
uint64_t VertexShaderKey(const State& state, const Assembled& assembled, bool program,
                         const FixedKey& fixed);
uint64_t PixelShaderKey(const PixelKey& key);

}  // namespace gpu::d3d12
