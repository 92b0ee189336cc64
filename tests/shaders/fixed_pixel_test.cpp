/*
 * Checks the HLSL text that gpu::PixelHlsl builds for fixed-function texture stages and for the
 * code around them. The tests fill a PixelKey, mostly through Stage and Fixed, generate the shader
 * as a string and look for exact fragments; no shader is compiled or run here. Because the matches
 * are literal, a change of spacing or bracketing in the generator breaks them even if the shader
 * still means the same. Where only the colour arithmetic matters, ColorOf cuts it out of the text
 * so a table can list bare formulas.
 */
#include <gtest/gtest.h>

#include "runtime/gpu/shaders/generate.h"
#include "tests/shaders/text_match.h"

namespace {

using gpu::PixelKey;
using gpu::StageWords;
using gpu::TexInfo;
using namespace shaders_test;

// Arguments: 0 diffuse, 1 current, 2 texel, 3 factor, 4 specular, 5 temporary.
StageWords Stage(unsigned color_op, unsigned c1, unsigned c2, unsigned alpha_op = 2,
                 unsigned a1 = 2, unsigned a2 = 1, unsigned result = 1) {
  // The two literal zeros fill words this helper has no parameter for; a test that needs the third
  // colour argument sets color_arg0 on the key afterwards. The defaults make the alpha half pass
  // the texel's alpha through and send the result to cur.
  return StageWords{color_op, c1, c2, 0, alpha_op, a1, a2, 0, result};
}

// Copies the listed stages in order and gives each a 2D texture; later stages keep what PixelKey{}
// gives them. The list must not be longer than the key's stage arrays.
PixelKey Fixed(std::initializer_list<StageWords> stages) {
  PixelKey key{};
  int s = 0;
  for (const StageWords& w : stages) {
    key.tex_info[s].kind = TexInfo::k2D;
    key.stages[s++] = w;
  }
  return key;
}

// The colour expression of one stage's saturate line.
std::string ColorOf(const std::string& text, int stage) {
  const std::string head = "float4 t" + std::to_string(stage) + " = ";
  size_t at = text.find(head);
  if (at == std::string::npos) return "";
  // Searching onward from the stage's own fetch line keeps an earlier stage's colour block from
  // matching.
  at = text.find("{ float3 c3 = saturate(", at);
  size_t end = text.find("); float c1", at);
  // 23 is the length of the marker "{ float3 c3 = saturate(", so the two must change together.
  // From "{ float3 c3 = saturate((t0).rgb * (cur).rgb); float c1" this returns "(t0).rgb *
  // (cur).rgb".
  return text.substr(at + 23, end - at - 23);
}

TEST(FixedStages, DisabledFirstStageGivesDiffuseWithSpecularAndFog) {
  // Operation 1 in stage 0 ends the chain at once, so the valid stage 1 after it must leave no
  // trace. Specular is added before the fog blend, and fog leaves alpha alone, so the alpha test
  // sees cur.a unchanged.
  PixelKey key = Fixed({Stage(1, 2, 0), Stage(4, 2, 1)});
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text,
                  "float4 cur = v0, tmp = 0;\n"
                  "cur.rgb = saturate(cur.rgb + v1.rgb);\n"
                  "float4 outc = float4(lerp(fogin.rgb, cur.rgb, fogin.a), cur.a);\n"
                  "alphatest(outc.a);\n"));
  EXPECT_FALSE(Has(text, "float4 t0 ="));
}

TEST(FixedStages, StopBeforeTheFirstDisabledStage) {
  // Operation 0 ends the chain just as operation 1 does; the enabled stages behind it are not
  // picked up again.
  PixelKey key = Fixed({Stage(4, 2, 1), Stage(0, 2, 1), Stage(4, 2, 1), Stage(4, 2, 1)});
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text,
                  "float4 t0 = tex0.Sample(smp0, tc0.xy + texsize[0].zw);\n"
                  "{ float3 c3 = saturate((t0).rgb * (cur).rgb); float c1 = saturate((t0).a); "
                  "cur = float4(c3, c1); }\n"));
  EXPECT_FALSE(Has(text, "float4 t1"));
  EXPECT_FALSE(Has(text, "float4 t2"));
}

TEST(FixedStages, ArgumentForms) {
  // The low four bits pick the source, 0x10 complements it and 0x20 spreads its alpha over all
  // channels. With both set the spread comes first: 0x32 is source 2 with 0x30, giving 1 -
  // (t1).aaaa in stage 1. Source 0x0F falls back to cur, and the texel's name follows the stage
  // number.
  struct Case {
    unsigned arg;
    int stage;
    const char* text;
  } cases[] = {
      {0x00, 0, "(v0).rgb"},         {0x01, 0, "(cur).rgb"},
      {0x02, 2, "(t2).rgb"},         {0x03, 0, "(tfactor).rgb"},
      {0x04, 0, "(v1).rgb"},         {0x05, 0, "(tmp).rgb"},
      {0x0F, 0, "(cur).rgb"},        {0x10, 0, "((1 - v0)).rgb"},
      {0x21, 0, "((cur).aaaa).rgb"}, {0x32, 1, "((1 - (t1).aaaa)).rgb"},
  };
  for (const Case& c : cases) {
    // All three stages are enabled so that the chain reaches whichever one the case alters.
    PixelKey key = Fixed({Stage(4, 2, 1), Stage(4, 2, 1), Stage(4, 2, 1)});
    // Operation 2 yields its first argument alone, so the extracted expression is exactly the
    // argument's text.
    key.stages[c.stage].color_op = 2;
    key.stages[c.stage].color_arg1 = c.arg;
    EXPECT_EQ(ColorOf(gpu::PixelHlsl(key), c.stage), c.text) << std::hex << c.arg;
  }
}

TEST(FixedStages, ColourOperations) {
  struct Case {
    unsigned op;
    const char* text;
  } cases[] = {
      {2, "(t0).rgb"},
      {3, "(v0).rgb"},
      {4, "(t0).rgb * (v0).rgb"},
      {5, "(t0).rgb * (v0).rgb * 2"},
      {6, "(t0).rgb * (v0).rgb * 4"},
      {7, "(t0).rgb + (v0).rgb"},
      {8, "(t0).rgb + (v0).rgb - 0.5"},
      {9, "((t0).rgb + (v0).rgb - 0.5) * 2"},
      {10, "(t0).rgb - (v0).rgb"},
      {11, "(t0).rgb + (v0).rgb * (1 - (t0).rgb)"},
      {12, "lerp((v0).rgb, (t0).rgb, v0.a)"},
      {13, "lerp((v0).rgb, (t0).rgb, cur.a)"},
      {14, "lerp((v0).rgb, (t0).rgb, t0.a)"},
      {15, "lerp((v0).rgb, (t0).rgb, tfactor.a)"},
      {16, "(t0).rgb + (v0).rgb * (1 - t0.a)"},
      {17, "cur.rgb"},
      {18, "(t0).rgb + (v0).rgb * (t0).a"},
      {19, "(t0).rgb * (v0).rgb + (t0).a"},
      {20, "(t0).rgb + (v0).rgb * (1 - (t0).a)"},
      {21, "(1 - (t0).rgb) * (v0).rgb + (t0).a"},
      {22, "saturate(dot(((t0).rgb - 0.5) * 2, ((v0).rgb - 0.5) * 2))"},
      {23, "(tfactor).rgb + (t0).rgb * (v0).rgb"},
      {24, "lerp((v0).rgb, (t0).rgb, (tfactor).rgb)"},
      {25, "cur.rgb"},  // bump environment: the texel is still fetched
      {26, "cur.rgb"},
      {40, "cur.rgb"},
  };
  for (const Case& c : cases) {
    // Texel, diffuse and factor serve as arguments 1, 2 and 0, so each has its own name in the
    // formula and a swapped operand shows up. ColorOf returns an empty string without a t0 line,
    // so the rows expecting cur.rgb also prove that the texture is fetched.
    PixelKey key = Fixed({Stage(c.op, 2, 0)});
    key.stages[0].color_arg0 = 3;
    std::string text = gpu::PixelHlsl(key);
    EXPECT_EQ(ColorOf(text, 0), c.text) << c.op;
  }
}

TEST(FixedStages, AlphaOperations) {
  // Alpha operation 0 keeps cur.a without ending the stage, as the colour operation is still
  // active. Result 5 writes tmp in place of cur.
  PixelKey key = Fixed({Stage(2, 2, 0, 0, 2, 0, 5)});
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float c1 = saturate(cur.a); tmp = float4(c3, c1); }"));
  key.stages[0].alpha_op = 18;  // the premultiplied forms give arg1 in the alpha half
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float c1 = saturate((t0).a); tmp"));
  key.stages[0].alpha_op = 22;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key),
                  "float c1 = saturate(saturate(dot((float3((t0).a,0,0) - 0.5) * 2, "
                  "(float3((v0).a,0,0) - 0.5) * 2)));"));
  key.stages[0].alpha_op = 4;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float c1 = saturate((t0).a * (v0).a);"));
}

TEST(FixedStages, Fetches) {
  PixelKey key = Fixed({Stage(2, 2, 0), Stage(2, 2, 0), Stage(2, 2, 0), Stage(2, 2, 0)});
  key.tex_info[0] = {TexInfo::k2D, 1, 1, 0};  // depth: always projected, size suffix kept
  key.tex_info[1] = {TexInfo::kCube, 0, 0, 0};
  key.tex_info[2] = {TexInfo::kNone, 0, 0, 0};
  key.tex_info[3] = {TexInfo::kVolume, 1, 0, 0};
  // The mask has one bit per stage: 0x4 is stage 2. That stage has no texture and reads as opaque
  // white, yet the discard test is still written.
  key.alpha_kill = 0x4;
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(
      Has(text,
          "float4 t0 = shadow(tex0, smp0, (tc0.xy / tc0.w) / texsize[0].xy + texsize[0].zw, "
          "tc0.z / tc0.w, 1, i.pos.xy, texsize[0].xy);\n"));
  EXPECT_TRUE(Has(text, "float4 t1 = tex1.Sample(smp1, tc1.xyz);\n"));
  EXPECT_TRUE(Has(text, "float4 t2 = float4(1,1,1,1);\nif (t2.a == 0) discard;\n"));
  EXPECT_TRUE(Has(text, "float4 t3 = tex3.Sample(smp3, tc3.xyz);\n"));

  key = Fixed({Stage(2, 2, 0), Stage(2, 2, 0)});
  // Bit 1 makes only stage 1 divide by w. The divide comes before the scaling by texsize: with
  // tc1.x = 128, tc1.w = 2 and texsize[1].x = 64 the coordinate is 64 / 64 = 1, plus the offset.
  key.projected = 0x2;
  key.tex_info[0].flags = TexInfo::kSpread;
  key.tex_info[1].linear = 1;
  text = gpu::PixelHlsl(key);
  EXPECT_TRUE(
      Has(text, "float4 t0 = spreadtap(tex0, smp0, tc0.xy + texsize[0].zw, spread[0], 1);\n"));
  EXPECT_TRUE(Has(
      text, "float4 t1 = tex1.Sample(smp1, (tc1.xy / tc1.w) / texsize[1].xy + texsize[1].zw);\n"));
}

TEST(PixelFrame, InputsAndTail) {
  // Both modes must share the same inputs and ending, even for a key with no stages filled in.
  for (uint32_t mode : {0u, 1u}) {
    PixelKey key{};
    key.mode = mode;
    std::string text = gpu::PixelHlsl(key);
    EXPECT_TRUE(
        EndsWith(text, "alphatest(outc.a);\noutc.rgb = saturate(outc.rgb);\nreturn outc;\n}\n"));
    EXPECT_TRUE(Has(text,
                    "float4 main(VOut i, bool front : SV_IsFrontFace) : SV_Target {\n"
                    "    float4 tc0 = i.tc0, tc1 = i.tc1, tc2 = i.tc2, tc3 = i.tc3;\n"
                    "    float4 v0 = i.d0, v1 = i.d1;\n"
                    "    if (misc.w == 0) v1 = float4(0, 0, 0, 1);\n"
                    "    float4 fogin = float4(fogcolor.rgb, saturate(i.fogamt));\n"));
    // The depth-compare function comes between the support functions.
    EXPECT_LT(At(text, "float3 sbyte("), At(text, "float4 shadow("));
    EXPECT_LT(At(text, "float4 shadow("), At(text, "float4 spreadtap("));
    // HLSL needs a global declared before its use, so alphatest, standing ahead of the textures,
    // cannot name tex0 in its body.
    EXPECT_LT(At(text, "void alphatest("), At(text, "Texture2D tex0 : register(t0);\n"));
    key.two_sided = 1;
    EXPECT_TRUE(Has(gpu::PixelHlsl(key),
                    "    float4 v0 = front ? i.d0 : i.b0, v1 = front ? i.d1 : i.b1;\n"));
  }
}

}  // namespace
