// The widescreen variant of a vertex shader: geometry that is not drawn in
// screen space is narrowed to three quarters, so a 4:3 scene fills 16:9
// without stretching.
#pragma once

#include <cstdint>
#include <string>

namespace gpu::vulkan {

// Mixed into the key of every narrowed shader.
constexpr uint64_t kWidescreenMix = 0x574944455343524Eull;

// `text` with the narrowing line before its last "return o;" (unchanged
// when it has none).
std::string NarrowForWidescreen(std::string text);

}  // namespace gpu::vulkan
