#include "runtime/gpu/texture/pack_color.h"

#include <algorithm>
#include <cmath>

namespace gpu {

unsigned PackColor(const std::array<float, 4>& color) {
  auto channel = [](float v) {
    // NaN clamps to 0 rather than reaching the conversion.
    const float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<unsigned>(std::lround(c * 255.0f));
  };
  return channel(color[0]) << 16 | channel(color[1]) << 8 | channel(color[2]) |
         channel(color[3]) << 24;
}

}  // namespace gpu
