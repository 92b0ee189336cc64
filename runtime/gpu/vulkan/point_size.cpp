#include "runtime/gpu/vulkan/point_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gpu::vulkan {

float PointSizeOf(const State& state, float render_scale, const PointSizes& range) {
  float size;
  std::memcpy(&size, &state.render_states[kRsPointSize], 4);
  // Never set (0) or not a number: one pixel, as a point is drawn by default.
  if (!std::isfinite(size) || size <= 0.0f) size = 1.0f;
  size *= render_scale;
  if (!std::isfinite(size)) size = range.largest;
  return std::clamp(size, range.smallest, range.largest);
}

std::string WithPointSize(std::string text, float size) {
  constexpr char kStruct[] = "struct VOut {\n";
  const size_t member = text.find(kStruct);
  size_t ret = text.rfind("return o;");
  if (member == std::string::npos || ret == std::string::npos) return text;
  // At the start of the return's line, so both lines keep their indentation.
  while (ret > 0 && text[ret - 1] == ' ') --ret;
  char line[64];
  std::snprintf(line, sizeof line, "    o.psize = %.9g;\n", size);
  text.insert(ret, line);
  text.insert(member + sizeof kStruct - 1,
              "    [[vk::builtin(\"PointSize\")]] float psize : PSIZE;\n");
  return text;
}

}  // namespace gpu::vulkan
