/*
 * Supplies the default shader text for each hook and picks the object the generators ask. Hooks()
 * checks the global pointer on each call and falls back to one shared plain instance.
 */
#include "runtime/gpu/shaders/hooks.h"

#include "runtime/gpu/shaders/text.h"

namespace gpu {

ShaderHooks* g_shader_hooks = nullptr;

std::string ShaderHooks::Constants() const {
  return "    float4 ext;\n";
}

// Depth arrives in console units and is scaled to 0..1 for the comparison: format 2 divides by
// 65535, so 32767.5 becomes 0.5. Clamping first keeps out-of-range depths at the ends.
std::string ShaderHooks::Shadow() const {
  return "// the sampler compares, a linear filter blends the four results like the console does\n"
         "float4 shadow(Texture2D<float> t, SamplerComparisonState s, float2 uv, float z, int fmt, "
         "float2 px, float2 size) {\n"
         "    float mx = fmt == 2 ? 65535.0 : 16777215.0;\n"
         "    return t.SampleCmpLevelZero(s, uv, clamp(z, 0, mx) / mx).xxxx;\n"
         "}\n";
}

std::string ShaderHooks::ReadScale(const TexInfo&) const {
  return "1";
}

std::string ShaderHooks::Cube(const TexInfo&, int, const std::string&) const {
  return "";
}

std::string ShaderHooks::Fetched(const TexInfo&, int) const {
  return "";
}

std::string ShaderHooks::Output() const {
  return "outc.rgb = saturate(outc.rgb);\n";
}

namespace hlsl {

const ShaderHooks& Hooks() {
  static const ShaderHooks plain;
  return g_shader_hooks ? *g_shader_hooks : plain;
}

}  // namespace hlsl
}  // namespace gpu
