// Pieces every shader generator shares: formatting, the common interface text
// and the hooks object in force.
#pragma once

#include <string>

namespace gpu {
class ShaderHooks;

namespace hlsl {

// printf-style formatting of one fragment of generated text.
std::string F(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text every generated shader begins with: VOut and the two constant buffers.
std::string Common();

// The installed hooks object, or the built-in defaults.
const ShaderHooks& Hooks();

}  // namespace hlsl
}  // namespace gpu
