// The parts of the captured state that travel to the render thread as byte
// deltas. The rest either travels as translated fields (resources, surfaces,
// shaders) or is never read by a renderer: a renderer that starts reading
// another field needs it here (tests/gpu-recorder checks the fields that the
// renderers read today).
#pragma once

#include <cstddef>
#include <vector>

namespace gpu::recorder {

struct StateRange {
  size_t offset;
  size_t length;
};

// Twelve ranges of gpu::State, in the order they are compared.
const std::vector<StateRange>& StateRanges();

}  // namespace gpu::recorder
