// Points. A pipeline that draws a point list must have its vertex shader
// write the point size; the size comes from the guest's point-size render
// state (a float, in pixels of the guest's target), scaled to the host
// target, and is 1 where the state holds nothing usable.
#pragma once

#include <string>

#include "runtime/gpu/state/state.h"

namespace gpu::vulkan {

// The render state that holds the point size.
constexpr unsigned kRsPointSize = 116;

// The range of sizes the device draws: [1, 1] without large points.
struct PointSizes {
  float smallest = 1.0f, largest = 1.0f;
};

// The size in host pixels a point list of `state` is drawn with.
float PointSizeOf(const State& state, float render_scale, const PointSizes& range);

// `text`, a vertex shader, with an output that writes `size` as the point
// size (unchanged when it has no VOut or no "return o;").
std::string WithPointSize(std::string text, float size);

}  // namespace gpu::vulkan
