// The renderer's own full-screen shaders compile, in spellings every HLSL
// compiler reads. The project's HLSL path compiles the entry "main", so each
// entry is reached through a one-line "main" that calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu/d3d12/logic/hlsl_texts.h"
#include "runtime/gpu/shaders/compile.h"
#include "tests/shaders/hlsl_spelling.h"

namespace {

using gpu::CompileHlsl;
using gpu::ShaderStage;
using gpu::d3d12::kBlitHlsl;
using gpu::d3d12::kDepthCopyHlsl;
using gpu::d3d12::kDepthWordsHlsl;

const char kVertexEntry[] = "\nO main(uint id : SV_VertexID) { return vs(id); }\n";

TEST(ShaderTexts, TheBlitCompiles) {
  const auto vs = CompileHlsl(std::string(kBlitHlsl) + kVertexEntry, ShaderStage::kVertex);
  EXPECT_TRUE(vs.ok()) << vs.error;
  const auto ps =
      CompileHlsl(std::string(kBlitHlsl) + "\nfloat4 main(O i) : SV_Target { return psmain(i); }\n",
                  ShaderStage::kPixel);
  EXPECT_TRUE(ps.ok()) << ps.error;
}

TEST(ShaderTexts, TheDepthCopyCompiles) {
  const auto vs = CompileHlsl(std::string(kDepthCopyHlsl) + kVertexEntry, ShaderStage::kVertex);
  EXPECT_TRUE(vs.ok()) << vs.error;
  const auto ps = CompileHlsl(
      std::string(kDepthCopyHlsl) + "\nfloat main(O i) : SV_Depth { return psmain(i); }\n",
      ShaderStage::kPixel);
  EXPECT_TRUE(ps.ok()) << ps.error;
}

TEST(ShaderTexts, TheDepthWordsCompile) {
  const auto cs = CompileHlsl(std::string(kDepthWordsHlsl) +
                                  "\n[numthreads(8, 8, 1)] void main(uint3 id : "
                                  "SV_DispatchThreadID) { cs(id); }\n",
                              ShaderStage::kCompute);
  EXPECT_TRUE(cs.ok()) << cs.error;
}

TEST(ShaderTexts, EveryCompilerReadsTheirSpellings) {
  for (const char* text : {kBlitHlsl, kDepthCopyHlsl, kDepthWordsHlsl}) {
    const std::vector<std::string> faults = shaders_test::SpellingFaults(text);
    EXPECT_TRUE(faults.empty()) << faults.front();
  }
}

TEST(ShaderTexts, AWrongEntryIsRefused) {
  // The wrapper technique only proves something if a missing entry fails.
  const auto ps = CompileHlsl(
      std::string(kDepthCopyHlsl) + "\nfloat main(O i) : SV_Depth { return nothere(i); }\n",
      ShaderStage::kPixel);
  EXPECT_FALSE(ps.ok());
}

}  // namespace
