/*
 * Checks two pieces of host code: the parser that turns a vertex declaration's tokens into
 * register inputs, stream strides and constants, and the step that packs pixel shader constants
 * into combiner methods. Small token builders compose declarations, Parse runs them through the
 * parser, and the tests compare offsets worked out by hand. The pixel constant tests share a state
 * whose shader selects, four bits at a time, which constant feeds which method.
 */
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "runtime/gpu/declarations/declaration.h"
#include "runtime/gpu/declarations/pixel_constants.h"

namespace {

constexpr uint32_t kEnd = 0xFFFFFFFF;
uint32_t Stream(uint32_t s) {
  return 0x20000000 | s;
}
uint32_t Reg(uint32_t r, uint32_t type) {
  return 0x40000000 | (type << 16) | r;
}
uint32_t Skip(uint32_t count, bool bytes) {
  return 0x50000000 | (bytes ? 0x08000000 : 0) | (count << 16);
}
uint32_t Constants(uint32_t count, uint32_t first) {
  return 0x80000000 | (count << 25) | first;
}
uint32_t F(float f) {
  return std::bit_cast<uint32_t>(f);
}

gpu::VertexShader Parse(std::vector<uint32_t> tokens) {
  gpu::VertexShader shader;
  shader.declaration = std::move(tokens);
  gpu::ParseDeclaration(shader);
  return shader;
}

void ExpectInput(const gpu::VertexShader& s, unsigned reg, uint32_t stream, uint32_t offset,
                 uint32_t type) {
  EXPECT_EQ(s.inputs[reg].stream, stream) << "register " << reg;
  EXPECT_EQ(s.inputs[reg].offset, offset) << "register " << reg;
  EXPECT_EQ(s.inputs[reg].type, type) << "register " << reg;
}

// Type 0x32 takes 12 bytes, so register 3 starts at 12 and its 4 bytes bring stream 0 to 16.
// Selecting stream 1 starts its own count at 0.
TEST(Declaration, RegistersAndStreamsGiveOffsetsAndStrides) {
  const auto s = Parse({Stream(0), Reg(0, 0x32), Reg(3, 0x40), Stream(1), Reg(7, 0x22), kEnd});
  ExpectInput(s, 0, 0, 0, 0x32);
  ExpectInput(s, 3, 0, 12, 0x40);
  ExpectInput(s, 7, 1, 0, 0x22);
  EXPECT_EQ(s.strides[0], 16u);
  EXPECT_EQ(s.strides[1], 8u);
  EXPECT_EQ(s.strides[2], 0u);
  ExpectInput(s, 1, gpu::kNoStream, 0, 0);  // not named: as created
}

TEST(Declaration, ReselectedStreamContinuesAfterItsElements) {
  const auto s =
      Parse({Stream(0), Reg(0, 0x42), Stream(1), Reg(1, 0x12), Stream(0), Reg(2, 0x40), kEnd});
  ExpectInput(s, 2, 0, 16, 0x40);
  EXPECT_EQ(s.strides[0], 20u);
  EXPECT_EQ(s.strides[1], 4u);
}

// No stream token comes first, so stream 0 is used. Two words skip to 8, register 0 ends at 12,
// two bytes skip to 14, and the one-byte element ends at 15.
TEST(Declaration, SkipsAndEmptyRegisters) {
  const auto s =
      Parse({Skip(2, false), Reg(0, 0x12), Skip(2, true), Reg(1, 0x02), Reg(2, 0x14), kEnd});
  ExpectInput(s, 0, 0, 8, 0x12);
  ExpectInput(s, 1, gpu::kNoStream, 0, 0);  // type 2 records nothing and takes no bytes
  ExpectInput(s, 2, 0, 14, 0x14);
  EXPECT_EQ(s.strides[0], 15u);
}

// The high digit is a component count and the low one a type: 0x31 is three 2-byte values, 6
// bytes. 0x72 is an exception, at 12 bytes rather than 7 times 4.
TEST(Declaration, ElementSizesByEncoding) {
  struct Case {
    uint32_t type, size;
  };
  for (const Case c :
       {Case{0x40, 4}, Case{0x16, 4}, Case{0x31, 6}, Case{0x25, 4}, Case{0x44, 4}, Case{0x14, 1},
        Case{0x32, 12}, Case{0x42, 16}, Case{0x02, 0}, Case{0x72, 12}}) {
    EXPECT_EQ(gpu::ElementSize(c.type), c.size) << std::hex << c.type;
  }
}

// The cut list holds only three of the second register's four values, so that register is dropped
// while the first stays.
TEST(Declaration, ConstantsNeedTheirValuesAndOneTokenMore) {
  const auto full =
      Parse({Constants(2, 0x60), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), kEnd});
  ASSERT_EQ(full.constants.size(), 2u);
  EXPECT_EQ(full.constants[0].reg, 0x60u);
  EXPECT_EQ(full.constants[0].value, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(full.constants[1].reg, 0x61u);
  EXPECT_EQ(full.constants[1].value, (std::array<float, 4>{5, 6, 7, 8}));

  const auto cut = Parse({Constants(2, 0x60), F(1), F(2), F(3), F(4), F(5), F(6), F(7)});
  EXPECT_EQ(cut.constants.size(), 1u);
}

TEST(Declaration, EmptyListOnlyClearsStrides) {
  gpu::VertexShader s;
  s.strides.fill(9);
  gpu::ParseDeclaration(s);
  EXPECT_EQ(s.strides, (std::array<uint32_t, 16>{}));
}

class PixelConstants : public ::testing::Test {
 protected:
  // One hex digit per stage, lowest first: the first factor is constant 3 in all eight stages,
  // stage n's second factor is constant n, and the final word picks 3 and 9.
  void SetUp() override {
    state_.ps = std::make_shared<gpu::PixelShader>();
    state_.ps->def[gpu::kFirstFactorWord] = 0x33333333;
    state_.ps->def[gpu::kSecondFactorWord] = 0x76543210;
    state_.ps->def[gpu::kFinalFactorWord] = 0x93;
  }
  gpu::State state_;
};

// 2.0 clamps to 255, -1.0 to 0, and 0.5 times 255 is 127.5, rounded up to 128 (0x80).
TEST_F(PixelConstants, PackToArgbWithClampingAndRounding) {
  state_.ps_constants[3] = {2.0f, -1.0f, 0.5f, 1.0f};
  gpu::ApplyPixelConstants(state_, 3, 1);
  EXPECT_EQ(state_.Method(0xA60), 0xFFFF0080u);  // A255 R255 G0 B128
  for (unsigned stage = 0; stage < 8; ++stage) {
    EXPECT_EQ(state_.Method(0xA60 + 4 * stage), 0xFFFF0080u) << "stage " << stage;
  }
  EXPECT_EQ(state_.Method(0xA80 + 4 * 3), 0xFFFF0080u);  // second factor of stage 3
  EXPECT_EQ(state_.Method(0xA80 + 4 * 2), 0u);
  EXPECT_EQ(state_.Method(0x1E20), 0xFFFF0080u);  // final combiner, bits 0..3
  EXPECT_EQ(state_.Method(0x1E24), 0u);           // constant 9 feeds nothing
}

// Neither asking for constant 9 directly nor covering it in a wide range may write its white,
// 0xFFFFFFFF, to a method that selects 9.
TEST_F(PixelConstants, OnlyTheFirstEightConstantsFeedTheCombiners) {
  state_.ps->def[gpu::kFirstFactorWord] = 0x99999999;
  state_.ps_constants[9] = {1, 1, 1, 1};
  gpu::ApplyPixelConstants(state_, 9, 1);
  gpu::ApplyPixelConstants(state_, 0, 16);
  EXPECT_EQ(state_.Method(0xA60), 0u);
  EXPECT_EQ(state_.Method(0x1E24), 0u);
}

TEST_F(PixelConstants, RangeSelectsTheConstantsThatChanged) {
  state_.ps_constants[0] = {1, 0, 0, 0};
  state_.ps_constants[5] = {0, 1, 0, 0};
  gpu::ApplyPixelConstants(state_, 4, 2);
  EXPECT_EQ(state_.Method(0xA80), 0u);                   // constant 0: not in 4..5
  EXPECT_EQ(state_.Method(0xA80 + 4 * 5), 0x0000FF00u);  // constant 5
  gpu::ApplyPixelConstants(state_, 0, 0xFFFFFFFF);       // no overflow of first + count
  EXPECT_EQ(state_.Method(0xA80), 0x00FF0000u);
}

TEST_F(PixelConstants, NothingWithoutAPixelShader) {
  state_.ps.reset();
  state_.ps_constants[3] = {1, 1, 1, 1};
  gpu::ApplyPixelConstants(state_, 0, 8);
  EXPECT_EQ(state_.Method(0xA60), 0u);
}

}  // namespace
