// The frame every generated pixel shader shares: declarations, support
// functions, inputs, then one of the two bodies, the alpha test and output.
#include <string>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hooks.h"
#include "runtime/gpu/shaders/pixel_parts.h"
#include "runtime/gpu/shaders/text.h"

namespace gpu {
namespace {

using hlsl::F;

// Assembles a complete pixel shader around one of two bodies. PixelHlsl puts the helper functions
// and texture declarations first, since the code in main uses them, then unpacks the interpolated
// inputs into the locals the body reads. The body chosen by key.mode must leave its colour in
// outc, which the alpha test and the output hook then use.
const char kSupport[] =
    "float3 sbyte(float3 u, float lo, float hi, float d) {\n"
    "    float3 b = u * 255;\n"
    "    return (b - (b >= 128 ? hi : lo)) / d;\n"
    "}\n";

const char kSpreadAndAlphaTest[] =
    "float4 spreadtap(Texture2D t, SamplerState s, float2 uv, float4 w, float m) {\n"
    "    int n = (int)w.z;\n"
    "    float4 sum = 0;\n"
    "    for (int y = 0; y < n; ++y)\n"
    "        for (int x = 0; x < n; ++x)\n"
    "            sum += t.SampleLevel(s, uv + w.xy * (float2(x, y) - (n - 1) * 0.5), 0);\n"
    "    float4 r = sum / max(n * n, 1);\n"
    "    r.rgb = saturate(r.rgb * m);\n"
    "    return r;\n"
    "}\n"
    "void alphatest(float a) {\n"
    "    int f = (int)misc.y, v = (int)round(a * 255), r = (int)misc.x;\n"
    "    bool keep = f > 6;\n"
    "    if (f == 1) keep = v < r;\n"
    "    if (f == 2) keep = v == r;\n"
    "    if (f == 3) keep = v <= r;\n"
    "    if (f == 4) keep = v > r;\n"
    "    if (f == 5) keep = v != r;\n"
    "    if (f == 6) keep = v >= r;\n"
    "    if (!keep) discard;\n"
    "}\n";

std::string Declarations(const PixelKey& key) {
  std::string s;
  for (int stage = 0; stage < 4; ++stage) {
    const TexInfo& tex = key.tex_info[stage];
    // A depth comparison overrides the texture kind, because shadow accepts only this texture and
    // sampler pair. Unbound stages are still declared, as plain 2D.
    const char* texture = tex.compare                    ? "Texture2D<float>"
                          : tex.kind == TexInfo::kVolume ? "Texture3D"
                          : tex.kind == TexInfo::kCube   ? "TextureCube"
                                                         : "Texture2D";
    const char* sampler = tex.compare ? "SamplerComparisonState" : "SamplerState";
    s += F("%s tex%d : register(t%d);\n", texture, stage, stage);
    s += F("%s smp%d : register(s%d);\n", sampler, stage, stage);
  }
  return s;
}

}  // namespace

std::string PixelHlsl(const PixelKey& key) {
  const ShaderHooks& hooks = hlsl::Hooks();
  std::string s = hlsl::Common();
  s += kSupport;
  s += hooks.Shadow();
  s += kSpreadAndAlphaTest;
  s += Declarations(key);
  s += "float4 main(VOut i, bool front : SV_IsFrontFace) : SV_Target {\n";
  s += "    float4 tc0 = i.tc0, tc1 = i.tc1, tc2 = i.tc2, tc3 = i.tc3;\n";
  s += key.two_sided ? "    float4 v0 = front ? i.d0 : i.b0, v1 = front ? i.d1 : i.b1;\n"
                     : "    float4 v0 = i.d0, v1 = i.d1;\n";
  // Black here makes the later specular add of the fixed stages a no-op.
  s += "    if (misc.w == 0) v1 = float4(0, 0, 0, 1);\n";
  s += "    float4 fogin = float4(fogcolor.rgb, saturate(i.fogamt));\n";
  s += key.mode == 1 ? hlsl::CombinerBody(key) : hlsl::FixedStagesBody(key);
  s += "alphatest(outc.a);\n";
  s += hooks.Output();
  s += "return outc;\n";
  s += "}\n";
  return s;
}

}  // namespace gpu
