/*
 * Checks the HLSL text that gpu::PixelHlsl writes for register combiners, without compiling it.
 * In, Inputs and Outputs pack the bit fields of a key, and Combiners gives the base key that the
 * tests then modify. The expected fragments spell out the generator's expressions, so rewording an
 * expression there means updating the text here. Fields left at zero still produce text: they read
 * register 0, which appears as float4(0,0,0,0).
 */
#include <gtest/gtest.h>

#include "runtime/gpu/shaders/generate.h"
#include "tests/shaders/text_match.h"

namespace {

using gpu::PixelKey;
using namespace shaders_test;

// Input bytes: register, alpha bit, mapping.
constexpr unsigned In(unsigned reg, unsigned mapping = 0, bool alpha = false) {
  // The shift binds tighter than the or, so In(0, 1) is 0x20 and In(9, 0, true) is 0x19. A
  // register above 15 or a mapping above 7 would spill into neighbouring fields.
  return reg | (alpha ? 0x10u : 0u) | mapping << 5;
}
constexpr unsigned Inputs(unsigned a, unsigned b, unsigned c, unsigned d) {
  // A sits in the top byte: Inputs(In(4), In(8), In(5), In(0, 1)) is 0x04080520.
  return a << 24 | b << 16 | c << 8 | d;
}
// Output word: C·D, A·B and sum destinations and the flag bits above them.
constexpr unsigned Outputs(unsigned cd, unsigned ab, unsigned sum, unsigned flags = 0) {
  // Outputs(8, 9, 12) is 0xC98. The flags come already shifted and must start at bit 12 to stay
  // clear of the destinations.
  return cd | ab << 4 | sum << 8 | flags;
}

PixelKey Combiners(unsigned stages) {
  PixelKey key{};
  key.mode = 1;
  key.control = stages;
  key.tex_modes = 1;  // stage 0 samples a two-dimensional texture
  key.tex_info[0].kind = 1;
  return key;
}

TEST(Combiners, NoStagesReadsR0WithTexelAlpha) {
  std::string text = gpu::PixelHlsl(Combiners(0));
  EXPECT_TRUE(Has(text,
                  "float4 r0 = float4(0, 0, 0, t0.a), r1 = 0;\n"
                  "float4 outc = float4(lerp(fogin.rgb, r0.rgb, fogin.a), r0.a);\n"));
  // No stage block may appear at all, as abc is the name a stage gives its A·B result.
  EXPECT_FALSE(Has(text, "abc"));

  PixelKey key = Combiners(0);
  // With no texture sampled at stage 0 there is no t0.a to read, so r0 starts with alpha 1.
  key.tex_modes = 0;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "float4 r0 = float4(0, 0, 0, 1), r1 = 0;\n"));
}

TEST(Combiners, AtMostEightStages) {
  // Asks for 12 stages and expects 8 blocks, counted once in the colour half and once in the alpha
  // half.
  std::string text = gpu::PixelHlsl(Combiners(12));
  EXPECT_EQ(Count(text, "float3 abc = "), 8u);
  EXPECT_EQ(Count(text, "float aba = "), 8u);
}

TEST(Combiners, InputExpressions) {
  struct Case {
    unsigned byte;
    bool alpha;
    const char* text;
  } cases[] = {
      {In(0, 1), false, "(1 - saturate(float4(0,0,0,0).rgb))"},  // the usual constant 1
      {In(8), true, "max(t0.b, 0)"},                             // alpha half reads blue
      {In(8, 0, true), true, "max(t0.a, 0)"},
      {In(9, 0, true), false, "max(t1.aaa, 0)"},
      {In(3, 2), false, "(2 * max(fogin.rgb, 0) - 1)"},
      {In(4, 3), false, "(-2 * max(v0.rgb, 0) + 1)"},
      {In(5, 4), false, "(max(v1.rgb, 0) - 0.5)"},
      {In(12, 5), false, "(-max(r0.rgb, 0) + 0.5)"},
      {In(13, 6), false, "r1.rgb"},
      {In(11, 7), false, "-t3.rgb"},
      {In(6), false, "max(float4(0,0,0,0).rgb, 0)"},
      {In(7), false, "max(float4(0,0,0,0).rgb, 0)"},
  };
  for (const Case& c : cases) {
    // The byte under test goes into A while B, C and D stay zero, so the product is always the
    // tested expression times the text for register 0. That text reads blue in the alpha half,
    // because its alpha bit is clear.
    PixelKey key = Combiners(1);
    (c.alpha ? key.alpha_in : key.rgb_in)[0] = Inputs(c.byte, 0, 0, 0);
    const std::string type = c.alpha ? "float" : "float3";
    const std::string suffix = c.alpha ? "a" : "c";
    const std::string zero = c.alpha ? "max(float4(0,0,0,0).b, 0)" : "max(float4(0,0,0,0).rgb, 0)";
    EXPECT_TRUE(Has(gpu::PixelHlsl(key), type + " ab" + suffix + " = clamp((" + type + ")(" +
                                             c.text + " * " + zero + "), -1, 1);\n"))
        << c.text;
  }
}

TEST(Combiners, ConstantsPerStageOrShared) {
  PixelKey key = Combiners(4);
  // Uses the last of four stages, index 3, so shared and per-stage constants give different
  // numbers. Shared ones are pc[0] and pc[1]; per stage they become pc[2·3] = pc[6] and pc[2·3 +
  // 1] = pc[7]. The two control bits switch the two constants independently.
  key.rgb_in[3] = Inputs(In(1), In(2), 0, 0);
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "(max(pc[0].rgb, 0) * max(pc[1].rgb, 0))"));
  key.control |= 0x1000;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "(max(pc[6].rgb, 0) * max(pc[1].rgb, 0))"));
  key.control |= 0x10000;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "(max(pc[6].rgb, 0) * max(pc[7].rgb, 0))"));
}

TEST(Combiners, StageDeclaresBothHalvesBeforeWriting) {
  PixelKey key = Combiners(1);
  // D is the constant 1, so C·D is simply v1. Both halves must be computed before a register is
  // written, or the alpha half would read values this stage has just changed.
  key.rgb_in[0] = Inputs(In(4), In(8), In(5), In(0, 1));
  key.rgb_out[0] = Outputs(12, 12, 0, 1u << 18 | 1u << 19);  // A·B and C·D both into r0
  key.alpha_in[0] = Inputs(In(4, 0, true), In(0, 1), 0, 0);
  // The A·B alpha result goes to register 13, r1. Destination 0 drops the other two.
  key.alpha_out[0] = Outputs(0, 13, 0);
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(
      text,
      "{\n"
      "float3 abc = clamp((float3)(max(v0.rgb, 0) * max(t0.rgb, 0)), -1, 1);\n"
      "float3 cdc = clamp((float3)(max(v1.rgb, 0) * (1 - saturate(float4(0,0,0,0).rgb))), -1, 1);\n"
      "float3 msc = clamp((float3)((max(v0.rgb, 0) * max(t0.rgb, 0)) + (max(v1.rgb, 0) * "
      "(1 - saturate(float4(0,0,0,0).rgb)))), -1, 1);\n"
      "float aba = clamp((float)(max(v0.a, 0) * (1 - saturate(float4(0,0,0,0).b))), -1, 1);\n"
      "float cda = "));
  // C·D written last wins; blue to alpha follows each product's write.
  EXPECT_TRUE(
      Has(text, "r0.rgb = abc;\nr0.a = abc.b;\nr0.rgb = cdc;\nr0.a = cdc.b;\nr1.a = aba;\n}\n"));
}

TEST(Combiners, OutputsDotsMuxAndMapping) {
  PixelKey key = Combiners(1);
  key.rgb_in[0] = Inputs(In(4), In(5), In(8), In(9));
  // Bits 12 and 13 turn the products into dot products, bit 14 makes the sum a choice between
  // them, and mapping 3 subtracts 0.5 and then doubles.
  key.rgb_out[0] = Outputs(8, 9, 12, 1u << 12 | 1u << 13 | 1u << 14 | 3u << 15);
  std::string text = gpu::PixelHlsl(key);
  EXPECT_TRUE(
      Has(text,
          "float3 abc = clamp((float3)((dot(max(v0.rgb, 0), max(v1.rgb, 0)) - 0.5) * 2), -1, 1);"));
  // Clear bit 8 of control: the multiplexer reads the lowest bit of r0.a.
  EXPECT_TRUE(Has(text,
                  "float3 msc = clamp((float3)(((((uint(r0.a * 255) & 1) == 1) ? "
                  "(float3)dot(max(t0.rgb, 0), max(t1.rgb, 0)) : "
                  "(float3)dot(max(v0.rgb, 0), max(v1.rgb, 0))) - 0.5) * 2), -1, 1);"));
  EXPECT_TRUE(Has(text, "t1.rgb = abc;\nt0.rgb = cdc;\nr0.rgb = msc;\n"));

  // Bit 8 replaces the lowest-bit test with a threshold. For r0.a = 0.25 the first form computes
  // uint(63.75) = 63, which is odd and picks C·D; the threshold form picks A·B.
  key.control |= 0x100;
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "(((r0.a >= 0.5) ? "));

  struct Mapping {
    unsigned m;
    const char* text;
  } mappings[] = {{0, "(v0.rgb * v1.rgb)"},       {1, "((v0.rgb * v1.rgb) - 0.5)"},
                  {2, "((v0.rgb * v1.rgb) * 2)"}, {4, "((v0.rgb * v1.rgb) * 4)"},
                  {5, "(v0.rgb * v1.rgb)"},       {6, "((v0.rgb * v1.rgb) / 2)"},
                  {7, "(v0.rgb * v1.rgb)"}};
  for (const Mapping& m : mappings) {
    // Input mapping 6 passes the registers through bare, which leaves the output mapping as the
    // one thing that varies. Mapping 3 isn't in the table because the dot products above cover it.
    key.rgb_in[0] = Inputs(In(4, 6), In(5, 6), 0, 0);
    key.rgb_out[0] = Outputs(0, 12, 0, m.m << 15);
    EXPECT_TRUE(
        Has(gpu::PixelHlsl(key), std::string("float3 abc = clamp((float3)") + m.text + ", -1, 1);"))
        << m.m;
  }
}

TEST(Combiners, UnwritableDestinationsAreDropped) {
  PixelKey key = Combiners(1);
  // The registers left out of this list, 4, 5 and 8 to 13, are the writable ones. The same number
  // goes to the three destinations, so a single surviving write shows up.
  for (unsigned reg : {0u, 1u, 2u, 3u, 6u, 7u, 14u, 15u}) {
    key.rgb_out[0] = Outputs(reg, reg, reg);
    std::string text = gpu::PixelHlsl(key);
    EXPECT_FALSE(Has(text, " = abc;")) << reg;
    EXPECT_FALSE(Has(text, " = msc;")) << reg;
  }
}

TEST(Combiners, FinalCombiner) {
  PixelKey key = Combiners(0);
  // G lies in bits 8 to 15, giving 0xE00 here. Register 14 is the sum v1 + r0, and with the alpha
  // bit clear G reads its blue.
  key.final_efg = In(14) << 8;  // only G set still takes the explicit path
  std::string text = gpu::PixelHlsl(key);
  const std::string zero = "max(float4(0,0,0,0).rgb, 0)";
  EXPECT_TRUE(Has(text, "float4 outc;\noutc.rgb = " + zero + " + lerp(" + zero + ", " + zero +
                            ", " + zero +
                            ");\noutc.a = max((float4(v1.rgb + r0.rgb, 0)).b, 0);\n"));

  // The result is D + lerp(C, B, A), that is A·B + (1 - A)·C + D. A is register 15, the product
  // E·F, here v0 times t0.
  key.final_abcd = Inputs(In(15), In(1), In(2), In(14));
  // The last argument stays 0 because the low byte holds the settings; the whole word is
  // 0x04081DE0.
  key.final_efg = Inputs(In(4), In(8), In(13, 0, true), 0) | 0xE0;  // clamp, complement both
  text = gpu::PixelHlsl(key);
  EXPECT_TRUE(Has(text,
                  "outc.rgb = max(saturate(float4((1 - v1).rgb + (1 - r0).rgb, 0)).rgb, 0) + "
                  "lerp(max(pc[17].rgb, 0), max(pc[16].rgb, 0), "
                  "max(float4(max(v0.rgb, 0) * max(t0.rgb, 0), 0).rgb, 0));\n"
                  "outc.a = max(r1.a, 0);\n"));
}

TEST(Combiners, ProductRegisterInsideAStageHasNoFactors) {
  PixelKey key = Combiners(1);
  key.rgb_in[0] = Inputs(In(15), In(4), 0, 0);
  // Register 15 has its factors in the final combiner alone. In a stage both sides of the product
  // stay blank, which isn't valid HLSL, so such a key fails to compile instead of drawing a wrong
  // colour.
  EXPECT_TRUE(Has(gpu::PixelHlsl(key), "max(float4( * , 0).rgb, 0)"));
}

}  // namespace
