#include "runtime/gpu/vulkan/widescreen.h"

namespace gpu::vulkan {

std::string NarrowForWidescreen(std::string text) {
  if (text.size() <= 8) return text;
  size_t at = text.rfind("return o;");
  if (at == std::string::npos) return text;
  // At the start of the return's line, so both lines keep their indentation.
  while (at > 0 && text[at - 1] == ' ') --at;
  text.insert(at, "    if (abs(o.pos.w - 1.0f) > 0.005f) { o.pos.x *= 0.75f; }\n");
  return text;
}

}  // namespace gpu::vulkan
