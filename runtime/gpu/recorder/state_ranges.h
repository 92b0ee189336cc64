// The parts of the captured state that travel to the render thread as byte
// deltas. The rest either travels as translated fields (resources, surfaces,
// shaders) or is never read by a renderer.
#pragma once

#include <cstddef>
#include <vector>

namespace gpu::recorder {

struct StateRange {
  size_t offset;
  size_t length;
};

// Eleven ranges of gpu::State, in the order they are compared.
const std::vector<StateRange>& StateRanges();

}  // namespace gpu::recorder
