// What the generated support functions compute, run on the Vulkan device:
// the vertex unit's quirks, the attribute unpacking, the fog factor and the
// signed texel reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/text.h"
#include "runtime/gpu/shaders/vertex_parts.h"
#include "tests/shaders/compute_runner.h"

namespace {

using shaders_test::ComputeRunner;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Each case owns one float4 of the buffer: `in` is stored there before the run, the expression
// reads it as `io[k]`, and its result overwrites the same slot.
struct Case {
  const char* name;
  float in[4];
  std::string expression;  // of io[k], the case's own slot
  float expected[4];
};

// The text of one generated function, cut out of a whole shader.
std::string FunctionText(const std::string& text, const std::string& head) {
  // The function is taken to end at the first closing brace that stands alone at the start of a
  // line, so nested blocks must be indented. The 3 added to `end` keeps that brace and its
  // newlines. An absent head gives an empty string.
  size_t at = text.find(head);
  size_t end = text.find("\n}\n", at);
  return at == std::string::npos ? "" : text.substr(at, end + 3 - at);
}

// Joins the generated helpers into one text so that a single compute shader can call them. The
// vertex inputs and the default pixel shader are generated only to cut one function out of each.
std::string SupportText() {
  std::string s = gpu::hlsl::Common() + gpu::hlsl::VertexSupport();
  s += FunctionText(gpu::hlsl::VsInputs(1, 4), "float4 UnpackNp3(");
  s += FunctionText(gpu::PixelHlsl(gpu::PixelKey{}), "float3 sbyte(");
  // The two epilogues as functions of the position they convert.
  s += "VOut ScreenEpilogue(float4 oPos) {\n"
       "    float4 oD0 = 0, oD1 = 0, oB0 = 0, oB1 = 0, oFog = 0, oT0 = 0, oT1 = 0, oT2 = 0, oT3 = "
       "0;\n";
  // The header opened above declares the outputs that the generated text reads. No brace is added
  // after it, so the generated text has to return the result and close the function itself.
  s += gpu::hlsl::ScreenEpilogue();
  const std::string fixed = gpu::FixedVertexHlsl(1, false, 0, gpu::FixedKey{});
  s += "VOut ClipEpilogue(float4 cp) {\n"
       "    float4 oD0 = 0, oD1 = 0, oT0 = 0, oT1 = 0, oT2 = 0, oT3 = 0;\n";
  // Everything from the epilogue's first lines to the end of the shader is taken over. If the
  // generator changes those two lines, find gives npos and substr throws std::out_of_range.
  s += fixed.substr(fixed.find("    VOut o;\n    float2 sp"));
  return s;
}

std::vector<float> RunCases(const std::vector<Case>& cases, const gpu::DrawConstants& dc) {
  std::string text = SupportText();
  text += "RWStructuredBuffer<float4> io : register(u0);\n[numthreads(1, 1, 1)]\nvoid main() {\n";
  std::vector<float> io;
  for (size_t k = 0; k < cases.size(); ++k) {
    std::string e = cases[k].expression;
    // An expression may name its slot several times, so the search repeats until no placeholder is
    // left. It ends because the inserted text, `io[3]` for instance, does not contain `io[k]`.
    for (size_t at = e.find("io[k]"); at != std::string::npos; at = e.find("io[k]"))
      e.replace(at, 5, "io[" + std::to_string(k) + "]");
    text += "    io[" + std::to_string(k) + "] = " + e + ";\n";
    io.insert(io.end(), cases[k].in, cases[k].in + 4);
  }
  text += "}\n";
  std::string error;
  // All cases run in one dispatch and share the constants in `dc`. Cases that need other constants
  // need another call.
  auto out = ComputeRunner::Get()->Run(text, io, dc, &error);
  EXPECT_FALSE(out.empty()) << error << "\n" << text;
  return out;
}

void Expect(const std::vector<Case>& cases, const std::vector<float>& out) {
  // A failed run returns an empty vector, which RunCases has already reported. Leaving here avoids
  // reading past its end.
  if (out.size() != cases.size() * 4) return;
  for (size_t k = 0; k < cases.size(); ++k)
    for (int lane = 0; lane < 4; ++lane) {
      const float want = cases[k].expected[lane], got = out[4 * k + lane];
      // Infinity has to be compared exactly, since the difference of two infinities is NaN and
      // would fail a tolerance test. Finite values get a relative tolerance plus a small absolute
      // one for an expected 0.
      if (std::isinf(want))
        EXPECT_EQ(got, want) << cases[k].name << " lane " << lane;
      else
        EXPECT_NEAR(got, want, std::abs(want) * 1e-5f + 1e-6f) << cases[k].name << " lane " << lane;
    }
}

class ShaderArithmetic : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so RunCases can use the runner without
    // testing the pointer again.
    if (!ComputeRunner::Get()) GTEST_SKIP() << "no Vulkan device";
  }
  gpu::DrawConstants dc_{};
};

// Packs x and y into 11 bits and z into the top 10. Masking after the cast keeps the two's
// complement form of negative values: -1023 becomes 0x401.
uint32_t Np3(int x, int y, int z) {
  return (static_cast<uint32_t>(x) & 0x7FF) | (static_cast<uint32_t>(y) & 0x7FF) << 11 |
         (static_cast<uint32_t>(z) & 0x3FF) << 22;
}

// Copies the bits and does not convert the value, as the shader reads them back with asuint. The
// pattern of Np3(-1, 512, -1) is a NaN when seen as a float.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST_F(ShaderArithmetic, VertexUnitQuirks) {
  // The exponent is 128 - 1/256, just below where a float overflows. The last case asks for 2 to
  // the power 500 and must get this value, not infinity.
  const float cap_power = std::exp2(127.99609375f);
  const std::vector<Case> cases = {
      {"mul: zero times infinity is zero",
       {0, 5, kInf, -2},
       "mac_mul(io[k], float4(asfloat(0x7f800000u), 0, 0, 3))",
       {0, 0, 0, -6}},
      {"arl rounds down after 1e-3",
       {2.9995f, 2.998f, -0.0005f, -1.5f},
       "float4(mac_arl(io[k].x), mac_arl(io[k].y), mac_arl(io[k].z), mac_arl(io[k].w))",
       {3, 2, 0, -2}},
      {"magclamp keeps the sign",
       {1e-30f, -1e30f, 3, 0},
       "float4(magclamp(io[k].x), magclamp(io[k].y), magclamp(io[k].z), magclamp(io[k].w))",
       {5.42101e-20f, -1.84467e+19f, 3, 5.42101e-20f}},
      {"rcp and rcc",
       {4, 1e-30f, -1e30f, 0},
       "float4(ilu_rcp(io[k].x).x, ilu_rcc(io[k].y).y, ilu_rcc(io[k].z).z, ilu_rcp(io[k].w).w)",
       {0.25f, 1.84467e+19f, -5.42101e-20f, kInf}},
      {"rsq of zero is infinity, of a negative its magnitude",
       {0, -4, 16, 1},
       "float4(ilu_rsq(io[k].x).x, ilu_rsq(io[k].y).y, ilu_rsq(io[k].z).z, ilu_rsq(io[k].w).w)",
       {kInf, 0.5f, 0.25f, 1}},
      {"exp partial results", {2.5f, 0, 0, 0}, "ilu_exp(io[k].x)", {4, 0.5f, 5.656854f, 1}},
      {"log of zero", {0, 0, 0, 0}, "ilu_log(io[k].x)", {-kInf, 1, -kInf, 1}},
      {"log of a negative", {-6, 0, 0, 0}, "ilu_log(io[k].x)", {2, 1.5f, 2.5849625f, 1}},
      {"lit", {2, 0.5f, 0, 2}, "ilu_lit(io[k])", {1, 2, 0.25f, 1}},
      {"lit without diffuse", {-1, 0.5f, 0, 2}, "ilu_lit(io[k])", {1, 0, 0, 1}},
      {"lit caps the power", {1, 2, 0, 500}, "ilu_lit(io[k])", {1, 1, cap_power, 1}},
  };
  Expect(cases, RunCases(cases, dc_));
}

// x and y are divided by 1023 and z by 511. The lowest codes, -1024 and -512, would fall slightly
// below -1 and are expected as exactly -1.
TEST_F(ShaderArithmetic, AttributeUnpacking) {
  const std::vector<Case> cases = {
      {"np3 extremes",
       {AsFloat(Np3(1023, -1023, -512)), 0, 0, 0},
       "UnpackNp3(asuint(io[k].x))",
       {1, -1, -1, 1}},
      {"np3 fields",
       {AsFloat(Np3(-1024, 0, 255)), 0, 0, 0},
       "UnpackNp3(asuint(io[k].x))",
       {-1, 0, 255.0f / 511, 1}},
      {"np3 small",
       {AsFloat(Np3(-1, 512, -1)), 0, 0, 0},
       "UnpackNp3(asuint(io[k].x))",
       {-1.0f / 1023, 512.0f / 1023, -1.0f / 511, 1}},
  };
  Expect(cases, RunCases(cases, dc_));
}

TEST_F(ShaderArithmetic, SignedTexels) {
  // This is byte 128 as a texel value, the first byte of the upper half. Bytes below it have the
  // second argument of `sbyte` subtracted, bytes from it on the third, and the fourth divides:
  // with 0, 256 and 127 it gives (128 - 256) / 127.
  const float third = 128.0f / 255;
  const std::vector<Case> cases = {
      {"bias 128",
       {0, third, 1, 0},
       "float4(sbyte(io[k].xyz, 128, 128, 127), 0)",
       {-128.0f / 127, 0, 1, 0}},
      {"half offset",
       {0, third, 1, 0},
       "float4(sbyte(io[k].xyz, -0.5, 255.5, 127.5), 0)",
       {0.5f / 127.5f, -127.5f / 127.5f, -0.5f / 127.5f, 0}},
      {"two's complement",
       {0, third, 1, 0},
       "float4(sbyte(io[k].xyz, 0, 256, 127), 0)",
       {0, -128.0f / 127, -1.0f / 127, 0}},
  };
  Expect(cases, RunCases(cases, dc_));
}

TEST_F(ShaderArithmetic, ScreenSpaceEpilogue) {
  // The surface is 640 by 480 and z is scaled by 0.5. For {480, 120, 2, 2} that gives 0.5, 0.5 and
  // 1, and multiplying by w makes 1, 1 and 2.
  const float surf[4] = {640, 480, 0.5f, 0}, linear_fog[4] = {0, 1, 0, 3};
  std::memcpy(dc_.surf, surf, sizeof surf);
  std::memcpy(dc_.fogp, linear_fog, sizeof linear_fog);
  const std::vector<Case> cases = {
      {"far edges snap", {639.5f, 479.5f, 2, 1}, "ScreenEpilogue(io[k]).pos", {1, -1, 1, 1}},
      {"inside stays",
       {639.4f, 240, 2, 1},
       "ScreenEpilogue(io[k]).pos",
       {639.4f / 320 - 1, 0, 1, 1}},
      {"w of 0 is 1", {320, 240, 2, 0}, "ScreenEpilogue(io[k]).pos", {0, 0, 1, 1}},
      {"w scales xyz", {480, 120, 2, 2}, "ScreenEpilogue(io[k]).pos", {1, 1, 2, 2}},
      {"tiny w is clamped",
       {640, 0, 0, 1e-30f},
       "ScreenEpilogue(io[k]).pos",
       {5.42101e-20f, 5.42101e-20f, 0, 5.42101e-20f}},
      {"clip: far edges snap",
       {0.9984375f, -0.99791667f, 0.25f, 1},
       "ClipEpilogue(io[k]).pos",
       {1, -1, 0.25f, 1}},
      {"clip: fog from depth",
       {0, 0, -0.25f, 1},
       "ClipEpilogue(io[k]).fogamt.xxxx",
       {0.75f, 0.75f, 0.75f, 0.75f}},
  };
  Expect(cases, RunCases(cases, dc_));

  // Only this constant changes, so the same edge positions that snapped to 1 and -1 above must now
  // keep their computed values.
  dc_.surf[3] = 2;  // a point draw is not moved
  const std::vector<Case> points = {
      {"point stays",
       {639.5f, 479.5f, 2, 1},
       "ScreenEpilogue(io[k]).pos",
       {639.5f / 320 - 1, 1 - 479.5f / 240, 1, 1}},
      {"clip: point stays",
       {0.9984375f, 0, 0, 1},
       "ClipEpilogue(io[k]).pos",
       {0.9984375f, 0, 0, 1}},
  };
  Expect(points, RunCases(points, dc_));
}

// The fourth fog parameter chooses the formula. Linear fog gives (110 - 60) / (110 - 10) = 0.5. At
// distance 2 and density 0.5 the product is 1, so the plain and the squared exponential share the
// result exp(-1).
TEST_F(ShaderArithmetic, FogFactor) {
  struct Mode {
    float fogp[4];
    float expected;
  } modes[] = {
      {{10, 110, 0, 3}, 0.5f},             // linear at d = 60
      {{0, 0, 0.5f, 1}, std::exp(-1.0f)},  // exponential
      {{0, 0, 0.5f, 2}, std::exp(-1.0f)},  // squared exponential
      {{10, 110, 0.5f, 0}, 1},             // no fog
  };
  // Fog parameters are constants of the whole dispatch, so every mode needs its own run.
  for (const Mode& m : modes) {
    std::memcpy(dc_.fogp, m.fogp, sizeof m.fogp);
    const std::vector<Case> cases = {{"fog",
                                      {m.fogp[3] == 3 ? 60.0f : 2.0f, 0, 0, 0},
                                      "fogfactor(io[k].x).xxxx",
                                      {m.expected, m.expected, m.expected, m.expected}}};
    Expect(cases, RunCases(cases, dc_));
  }
}

}  // namespace
