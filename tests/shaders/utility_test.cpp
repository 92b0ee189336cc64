/*
 * Generates HLSL text through the gpu functions and checks it by substring, order and count; no
 * shader is compiled or run. The point shader is checked directly, while vertex and pixel shaders
 * are generated first and then passed through QuadHlsl, which edits finished text. The last test
 * installs a hook object through a global pointer that PixelHlsl consults while generating.
 */
#include <gtest/gtest.h>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hooks.h"
#include "tests/shaders/text_match.h"

namespace {

using namespace shaders_test;

TEST(PointShader, ExpandsToAStripWithTheBackReach) {
  std::string text = gpu::PointHlsl();
  EXPECT_EQ(text.find("\nstruct VOut {\n"), 0u);  // Common() first
  EXPECT_TRUE(Has(text,
                  "[maxvertexcount(4)]\n"
                  "void main(point VOut v[1], inout TriangleStream<VOut> strip) {\n"
                  "    float2 half_pixel = v[0].pos.w / surf.xy;\n"));
  // 2 * half_pixel is one pixel in clip space, so the reach is 0.499 pixel divided by surf.w, just
  // short of half.
  EXPECT_TRUE(Has(text, "    float2 back = (0.5 - 1e-3) * 2 * half_pixel / surf.w;\n"));
  // Bit 0 of i picks right over left and bit 1 picks bottom over top, so back widens the left and
  // top edges alone.
  EXPECT_TRUE(Has(text, "o.pos.x += (i & 1) != 0 ? half_pixel.x : -half_pixel.x - back.x;"));
  EXPECT_TRUE(Has(text, "o.pos.y += (i & 2) != 0 ? -half_pixel.y : half_pixel.y + back.y;"));
}

TEST(QuadRewrite, TextWithoutAnchorsIsUnchanged) {
  const std::string text = "float4 main() : SV_Target { return 0; }\n";
  EXPECT_EQ(gpu::QuadHlsl(text), text);
}

TEST(QuadRewrite, VertexProgramGetsTheSnapRecord) {
  std::string text = gpu::QuadHlsl(gpu::VertexProgramHlsl({}, 1, 0));
  EXPECT_TRUE(
      Has(text, "    float fogamt : TEXCOORD4;\n    noperspective float4 e : TEXCOORD5;\n"));
  // e.xy keeps the position from before the snap and e.zw the one after it, so the assignments
  // must stand on either side of the two ifs.
  EXPECT_TRUE(Has(text,
                  "    o.e.xy = p.xy;\n"
                  "    if (surf.w == 0 && abs(p.x - (surf.x - 0.5)) < 1e-3) p.x = surf.x;\n"
                  "    if (surf.w == 0 && abs(p.y - (surf.y - 0.5)) < 1e-3) p.y = surf.y;\n"
                  "    o.e.zw = p.xy;\n"));
  EXPECT_FALSE(Has(text, "o.e = float4(sp"));
  EXPECT_FALSE(Has(text, "unstretch"));
}

TEST(QuadRewrite, FixedFunctionAndPixelShaders) {
  std::string vs = gpu::QuadHlsl(gpu::FixedVertexHlsl(1, false, 0, gpu::FixedKey{}));
  EXPECT_TRUE(Has(vs,
                  "    o.e = float4(sp, (float2(cp.x, -cp.y) / cp.w + 1) * 0.5 * surf.xy);\n"
                  "    o.pos = cp;\n"));

  std::string ps = gpu::QuadHlsl(gpu::PixelHlsl(gpu::PixelKey{}));
  // HLSL needs a function declared before its use, so the helper has to precede main.
  EXPECT_LT(At(ps, "float4 unstretch(float4 t, float4 e) {"),
            At(ps, "float4 main(VOut i, bool front"));
  EXPECT_TRUE(Has(ps,
                  "    float4 tc0 = unstretch(i.tc0, i.e), tc1 = unstretch(i.tc1, i.e), "
                  "tc2 = unstretch(i.tc2, i.e), tc3 = unstretch(i.tc3, i.e);\n"));
  EXPECT_EQ(Count(ps, "unstretch(i.tc0"), 1u);
}

class CustomHooks : public gpu::ShaderHooks {
 public:
  std::string Constants() const override { return "    float4 ext;\n    float4 tint;\n"; }
  std::string Output() const override { return "outc.rgb = saturate(outc.rgb * tint.rgb);\n"; }
};

TEST(ShaderHooks, InstalledObjectShapesConstantsAndOutput) {
  CustomHooks hooks;
  gpu::g_shader_hooks = &hooks;
  std::string text = gpu::PixelHlsl(gpu::PixelKey{});
  // The pointer refers to a local object, so it is cleared before the test ends; text was already
  // generated with the hooks.
  gpu::g_shader_hooks = nullptr;
  EXPECT_TRUE(
      Has(text, "    float4x4 wvp;\n    float4 ext;\n    float4 tint;\n    float4 spread[4];\n"));
  EXPECT_TRUE(EndsWith(
      text, "alphatest(outc.a);\noutc.rgb = saturate(outc.rgb * tint.rgb);\nreturn outc;\n}\n"));
  // Without it the defaults are back.
  EXPECT_TRUE(Has(gpu::PixelHlsl(gpu::PixelKey{}),
                  "    float4x4 wvp;\n    float4 ext;\n    float4 spread[4];\n"));
}

}  // namespace
