// Rectangle copies between two guest surfaces, done in guest memory.
#pragma once

#include "runtime/gpu/formats/texture_desc.h"

namespace gpu {

// Copies `count` rectangles (guest array `rects` of {left, top, right, bottom},
// signed 32-bit) from `source` to `destination`, each to the point of the same
// index in the guest array `points` ({x, y}, signed 32-bit). `rects` 0 copies
// the whole source; `points` 0 keeps each rectangle's own corner. Rectangles
// are clipped to both surfaces element by element. Block-compressed surfaces
// copy whole 4x4 blocks. False, with nothing copied, when either surface
// cannot be described, their formats do not share an element size, or a
// range would run past the top of the guest window. Marks the destination
// dirty when it returns true.
bool CopySurfaceMemory(const Surface& source, const Surface& destination, unsigned count,
                       unsigned rects, unsigned points);

}  // namespace gpu
