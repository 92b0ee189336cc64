// Four floats as one guest A8R8G8B8 word.
#pragma once

#include <array>

namespace gpu {

// Each component clamped to 0..1, scaled by 255 and rounded to nearest;
// x, y, z, w become red, green, blue, alpha.
unsigned PackColor(const std::array<float, 4>& color);

}  // namespace gpu
