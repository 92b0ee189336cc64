/*
 * Checks the HLSL that gpu::PixelHlsl writes for the texture modes of a pixel key. A test builds a
 * key with Modes, adjusts the texture kinds or mapping words, generates the text and looks for
 * fragments of it. The fragments include spacing and line breaks, so a change of layout in the
 * generator fails here even if the shader computes the same. The last test also installs hooks
 * through a global pointer, which has to be reset before the test ends.
 */
#include <gtest/gtest.h>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hooks.h"
#include "tests/shaders/text_match.h"

namespace {

using gpu::PixelKey;
using gpu::TexInfo;
using namespace shaders_test;

// Packs four modes of five bits each, so an argument must stay below 32: Modes(1, 6) gives 1 | 6
// << 5 = 193. All stages start with a 2D texture, and a test that needs another kind sets it
// afterwards.
PixelKey Modes(unsigned m0, unsigned m1 = 0, unsigned m2 = 0, unsigned m3 = 0) {
  PixelKey key{};
  key.mode = 1;
  key.tex_modes = m0 | m1 << 5 | m2 << 10 | m3 << 15;
  for (TexInfo& t : key.tex_info) t.kind = TexInfo::k2D;
  return key;
}

TEST(TexturePrograms, BumpEnvironment) {
  PixelKey key = Modes(1, 6);
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text,
                  "float2 duv1 = sbyte(t0.bgr, 0, 256, 127).xy;\n"
                  "float4 t1 = tex1.Sample(smp1, (tc1.xy + float2(dot(bumpmat[1].xz, duv1), "
                  "dot(bumpmat[1].yw, duv1))) + texsize[1].zw);\n"));
  // A linear texture is addressed in texels, so the bumped coordinate has to be divided by the
  // texture size before the offset is added.
  key.tex_info[1].linear = 1;
  EXPECT_TRUE(
      Has(gpu::PixelHlsl(key), "dot(bumpmat[1].yw, duv1))) / texsize[1].xy + texsize[1].zw);\n"));

  key = Modes(1, 7);
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "t1 *= bumplum[1].x * t0.r + bumplum[1].y;\n"));
}

TEST(TexturePrograms, LookupFormsFollowTheTexture) {
  PixelKey key = Modes(1);
  // The same mode 1 must change its coordinate with the texture kind: a volume needs a third
  // component, which is filled with 0.
  key.tex_info[0].kind = TexInfo::kVolume;
  EXPECT_TRUE(
      Has(gpu::PixelHlsl(key), "float4 t0 = tex0.Sample(smp0, float3(tc0.xy / tc0.w, 0));\n"));
  EXPECT_TRUE(Has(gpu::PixelHlsl(key),
                  "Texture3D tex0 : register(t0);\nSamplerState smp0 : register(s0);\n"));

  key = Modes(1, 15);
  key.tex_info[1].kind = TexInfo::kCube;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float4 t1 = tex1.Sample(smp1, float3(t0.ar, 1));\n"));
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "TextureCube tex1 : register(t1);\n"));

  key = Modes(1, 16);
  key.tex_info[1].flags = TexInfo::kSpread;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key),
                  "float4 t1 = spreadtap(tex1, smp1, (t0.gb) + texsize[1].zw, spread[1], 1);\n"));

  // Without a texture the stage must not sample at all and yields opaque black. With a 2D texture
  // the same mode uses only the first two of its three coordinates.
  key = Modes(3);
  key.tex_info[0].kind = TexInfo::kNone;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float4 t0 = float4(0,0,0,1);\n"));
  key.tex_info[0].kind = TexInfo::k2D;
  EXPECT_TRUE(
      Has(gpu::PixelHlsl(key), "float4 t0 = tex0.Sample(smp0, (tc0.xyz).xy + texsize[0].zw);\n"));
}

TEST(TexturePrograms, DepthCompare) {
  PixelKey key = Modes(2);
  // The value is also passed on to `shadow` as its format argument, where 2 selects the 65535
  // scale for the reference depth.
  key.tex_info[0].compare = 2;
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text,
                  "float4 t0 = shadow(tex0, smp0, (tc0.xy / tc0.w) + texsize[0].zw, tc0.z / tc0.w, "
                  "2, i.pos.xy, texsize[0].xy);\n"));
  EXPECT_TRUE(
      Has(text,
          "Texture2D<float> tex0 : register(t0);\nSamplerComparisonState smp0 : register(s0);\n"));
  EXPECT_TRUE(Has(text, "    float mx = fmt == 2 ? 65535.0 : 16777215.0;\n"));
}

TEST(TexturePrograms, ClipPlaneSenses) {
  PixelKey key = Modes(0, 5);
  // Stage 1 owns the second group of four bits, one per coordinate. 5 is binary 0101, so x and z
  // discard at 0 and above, while y and w discard below 0.
  key.compare_mode = 0x5 << 4;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key),
                  "float4 t1 = 0;\nif (tc1.x >= 0) discard;\nif (tc1.y < 0) discard;\n"
                  "if (tc1.z >= 0) discard;\nif (tc1.w < 0) discard;\n"));
}

TEST(TexturePrograms, DotProductPrograms) {
  PixelKey key = Modes(1, 10, 10, 12);
  key.input_texture = 0 << 16 | 0 << 20;
  // Four bits per stage, starting with stage 1. The values 1, 2 and 3 each select a different
  // signed reading of the source texel.
  key.dot_mapping = 1 | 2 << 4 | 3 << 8;
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(
      Has(text, "float dp1 = dot(tc1.xyz, sbyte(t0.rgb, 128, 128, 127));\nfloat4 t1 = 0;\n"));
  EXPECT_TRUE(Has(text, "float dp2 = dot(tc2.xyz, sbyte(t0.rgb, -0.5, 255.5, 127.5));\n"));
  EXPECT_TRUE(Has(text,
                  "float dp3 = dot(tc3.xyz, sbyte(t0.rgb, 0, 256, 127));\n"
                  "float3 nrm3 = float3(dp1, dp2, dp3), eye3 = float3(tc1.w, tc2.w, tc3.w);\n"
                  "float3 refl3 = 2 * nrm3 * dot(nrm3, eye3) / dot(nrm3, nrm3) - eye3;\n"
                  "float4 t3 = tex3.Sample(smp3, (refl3).xy + texsize[3].zw);\n"));

  key.dot_mapping = 4 | 15 << 4;  // fields of 4 and above read unsigned
  key.tex_modes = 1 | 17 << 5 | 9 << 10;
  key.input_texture = 0;
  text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text, "float dp1 = dot(tc1.xyz, t0.rgb);\n"));
  EXPECT_TRUE(Has(text,
                  "float dp2 = dot(tc2.xyz, t0.rgb);\n"
                  "float4 t2 = tex2.Sample(smp2, (float2(dp1, dp2)) + texsize[2].zw);\n"));

  key = Modes(1, 10, 11, 0);
  key.tex_info[2].kind = TexInfo::kCube;
  // Bits 16 and up name the source stage for stage 2, and bits 20 and up that for stage 3. Stage 2
  // therefore reads t1 while the second dot product, made with tc3, reads t0.
  key.input_texture = 1u << 16 | 0u << 20;
  text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text,
                  "float dp2 = dot(tc2.xyz, t1.rgb);\nfloat dp2n = dot(tc3.xyz, t0.rgb);\n"
                  "float4 t2 = tex2.Sample(smp2, float3(dp1, dp2, dp2n));\n"));

  key = Modes(1, 10, 10, 14);
  key.tex_info[3].kind = TexInfo::kCube;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float4 t3 = tex3.Sample(smp3, float3(dp1, dp2, dp3));\n"));
}

TEST(TexturePrograms, ModesWithoutATexel) {
  for (unsigned m : {8u, 18u, 31u}) {
    EXPECT_TRUE(Has(gpu::PixelHlsl(Modes(m)), "float4 t0 = 0;\n")) << m;
  }
  EXPECT_TRUE(Has(gpu::PixelHlsl(Modes(4)), "float4 t0 = tc0;\n"));

  // Alpha kill applies only to modes that sample.
  PixelKey key = Modes(1, 4, 5, 10);
  // The kill bit is set for all four stages, but only stage 0 samples, so exactly one test may
  // appear in the text.
  key.alpha_kill = 0xF;
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text, "if (t0.a == 0) discard;\n"));
  EXPECT_EQ(Count(text, ".a == 0) discard;"), 1u);
}

// Marks its output so that the test can see where a hook's text lands. Cube answers for stage 1
// only and returns an empty string elsewhere.
class TaggingHooks : public gpu::ShaderHooks {
 public:
  std::string Cube(const TexInfo&, int stage, const std::string& coords) const override {
    return stage == 1 ? "mycube(" + coords + ")" : "";
  }
  std::string Fetched(const TexInfo&, int stage) const override {
    return "// fetched " + std::to_string(stage) + "\n";
  }
  std::string ReadScale(const TexInfo&) const override { return "2"; }
};

TEST(TexturePrograms, HooksReplaceLookupsAndFollowFetches) {
  TaggingHooks hooks;
  gpu::g_shader_hooks = &hooks;
  PixelKey key = Modes(3, 3, 1);
  key.tex_info[0].kind = key.tex_info[1].kind = TexInfo::kCube;
  key.tex_info[2].flags = TexInfo::kSpread;
  std::string text = gpu::PixelHlsl(key);
  // The pointer refers to a local object, so it is cleared as soon as the text exists. Otherwise
  // later tests would generate through a destroyed object.
  gpu::g_shader_hooks = nullptr;
  // An empty Cube text leaves the plain cube sample in place.
  EXPECT_TRUE(Has(text, "float4 t0 = tex0.Sample(smp0, tc0.xyz);\n// fetched 0\n"));
  EXPECT_TRUE(Has(text, "float4 t1 = mycube(tc1.xyz);\n// fetched 1\n"));
  // The final argument 2 comes from ReadScale. Without hooks the same call ends in 1.
  EXPECT_TRUE(Has(text, "spread[2], 2);\n// fetched 2\n"));
  // Stage 3 has mode 0 and fetches nothing, yet the Fetched text must follow it as well.
  EXPECT_TRUE(Has(text, "float4 t3 = float4(0,0,0,1);\n// fetched 3\n"));
}

}  // namespace
