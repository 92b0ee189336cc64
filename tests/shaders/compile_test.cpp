/*
 * Checks what gpu::CompileHlsl returns: SPIR-V words on success, an error text on failure. Short
 * handwritten sources provoke the failures, and generated shaders supply the successes. Bindings
 * walks the compiled words, so the tests can compare the binding numbers that HLSL registers were
 * given.
 */
#include "runtime/gpu/shaders/compile.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "runtime/gpu/shaders/generate.h"
#include "tests/shaders/vertex_program_builder.h"

namespace {

using gpu::ShaderStage;

// Binding numbers decorated in a SPIR-V module.
std::set<unsigned> Bindings(const std::vector<uint32_t>& words, unsigned decoration = 33) {
  std::set<unsigned> found;
  // A SPIR-V module starts with a five-word header. After it, the first word of an instruction
  // holds its length in words in the upper half and its opcode in the lower half.
  for (size_t i = 5; i < words.size();) {
    const unsigned count = words[i] >> 16, opcode = words[i] & 0xFFFF;
    // A length of zero would never advance i.
    if (count == 0) break;
    // Opcode 71 is OpDecorate: target, decoration, then its value. Decoration 33 is Binding and 34
    // is DescriptorSet.
    if (opcode == 71 && count == 4 && words[i + 2] == decoration) found.insert(words[i + 3]);
    i += count;
  }
  return found;
}

TEST(CompileHlsl, MissingEntryPointIsAFailure) {
  auto result = gpu::CompileHlsl("float4 other() : SV_Target { return 0; }", ShaderStage::kPixel);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("Entry point not found"), std::string::npos) << result.error;
}

TEST(CompileHlsl, SyntaxErrorsAreReported) {
  auto result = gpu::CompileHlsl("float4 main() : SV_Target { return 0 }", ShaderStage::kPixel);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error.empty());
}

TEST(CompileHlsl, RegisterKindsLandOnTheirBindingBases) {
  gpu::PixelKey key{};
  for (int s = 0; s < 4; ++s) {
    key.stages[s] = {4, 2, 1, 0, 4, 2, 1, 0, 1};
    key.tex_info[s].kind = gpu::TexInfo::k2D;
  }
  auto ps = gpu::CompileHlsl(gpu::PixelHlsl(key), ShaderStage::kPixel);
  ASSERT_TRUE(ps.ok()) << ps.error;
  EXPECT_EQ(ps.words[0], 0x07230203u);
  EXPECT_EQ(ps.words[1], 0x00010300u);  // SPIR-V 1.3
  // Whole sets are compared, so an unexpected extra binding fails as well as a lacking one.
  EXPECT_EQ(Bindings(ps.words), (std::set<unsigned>{1, 10, 11, 12, 13, 20, 21, 22, 23}));
  EXPECT_EQ(Bindings(ps.words, 34), (std::set<unsigned>{0}));  // descriptor set 0

  shaders_test::Instr mov;
  mov.mac = 1;
  // Reading a constant keeps the constant buffer at binding 0 in use.
  mov.a = shaders_test::Const();
  mov.constant = 7;
  mov.out_mask = 0xF;
  auto vs = gpu::CompileHlsl(gpu::VertexProgramHlsl(shaders_test::Program({mov}), 1, 0),
                             ShaderStage::kVertex);
  ASSERT_TRUE(vs.ok()) << vs.error;
  EXPECT_EQ(Bindings(vs.words), (std::set<unsigned>{0, 1}));
}

// The render thread and a capture may compile at the same time.
TEST(CompileHlsl, ThreadsCompileSideBySide) {
  const std::string text = gpu::FixedVertexHlsl(0x0005, false, 0, gpu::FixedKey{1, 0xE4, {}});
  // Compiled before the threads start, as the single-threaded reference.
  const auto expected = gpu::CompileHlsl(text, ShaderStage::kVertex);
  ASSERT_TRUE(expected.ok()) << expected.error;
  // Each thread writes its own element and the test reads them after the joins, so no lock is
  // needed.
  bool same[2] = {true, true};
  std::thread threads[2];
  for (int t = 0; t < 2; ++t)
    threads[t] = std::thread([&, t] {
      for (int i = 0; i < 4; ++i)
        same[t] = same[t] && gpu::CompileHlsl(text, ShaderStage::kVertex).words == expected.words;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}

}  // namespace
