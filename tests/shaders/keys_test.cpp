/*
 * Sets up a gpu::State by hand, builds pixel and fixed-function vertex keys from it and compares
 * their packed fields with values worked out in the tests. The fixture owns the state and the four
 * texture descriptions, and gtest makes a new one for each test, so changes do not carry over.
 * Source words mostly get distinct values, so a wrong result shows which word was read instead. A
 * key is a snapshot: after changing the state, a test has to build it again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"

namespace {

using gpu::FixedKey;
using gpu::PixelKey;
using gpu::TexInfo;

class Keys : public ::testing::Test {
 protected:
  gpu::State& state() { return *state_; }
  uint32_t& Ts(int stage, int index) { return state_->texture_states[stage][index]; }
  // The key is built anew from the current state and `tex_` on each call, so a key taken earlier
  // keeps its old contents and can be compared with a later one.
  PixelKey Pixel() { return gpu::MakePixelKey(*state_, tex_); }

  void BindPixelShader() {
    state_->ps = std::make_shared<gpu::PixelShader>();
    // Every definition word holds its own index plus 0x100, so an expected value names the word it
    // came from: 0x100 + 53 is word 53.
    for (unsigned i = 0; i < gpu::kPixelDefinitionWords; ++i) state_->ps->def[i] = 0x100 + i;
  }
  // Gives the state a new vertex shader with a non-empty program. `coord_type` becomes the data
  // type of input register 10, from which SuppliedComponents expects the component count.
  void BindProgram(uint32_t coord_type) {
    state_->vs_handle = 0x1001;
    state_->vs = std::make_shared<gpu::VertexShader>();
    state_->vs->inputs[10].type = coord_type;
    state_->vs->program = {0, 0, 0, 1};
  }

  std::unique_ptr<gpu::State> state_ = std::make_unique<gpu::State>();
  TexInfo tex_[4] = {{1, 0, 0, 0}, {1, 1, 0, 4}, {0, 0, 0, 0}, {3, 0, 0, 0}};
};

TEST_F(Keys, FixedStagesStopAfterTheFirstDisabledStage) {
  // The value tells both stage and index: 114 can only be index 14 of stage 1.
  for (int s = 0; s < 4; ++s)
    for (int i = 11; i <= 21; ++i) Ts(s, i) = 100 * s + i;
  Ts(0, 12) = 1;  // stage 0 disabled
  Ts(1, 21) = 0x100;
  PixelKey key = Pixel();
  EXPECT_EQ(key.mode, 0u);
  EXPECT_EQ(key.stages[0].color_op, 1u);
  EXPECT_EQ(key.stages[0].color_arg1, 14u);
  EXPECT_EQ(key.stages[0].color_arg2, 15u);
  EXPECT_EQ(key.stages[0].color_arg0, 13u);
  EXPECT_EQ(key.stages[0].alpha_op, 16u);
  EXPECT_EQ(key.stages[0].alpha_arg1, 18u);
  EXPECT_EQ(key.stages[0].alpha_arg2, 19u);
  EXPECT_EQ(key.stages[0].alpha_arg0, 17u);
  EXPECT_EQ(key.stages[0].result_arg, 20u);
  for (int s = 1; s < 4; ++s) EXPECT_EQ(key.stages[s].color_op, 0u) << s;
  EXPECT_EQ(key.projected, 0u);  // stage 1's projection is not keyed

  // Enabled stage 0 and a disabled stage 1: stage 1 is kept as it is.
  Ts(0, 12) = 4;
  Ts(1, 12) = 0;
  key = Pixel();
  EXPECT_EQ(key.stages[1].color_arg1, 114u);
  EXPECT_EQ(key.stages[2].color_op, 0u);
  // Only bit 1 is expected. Stage 3 still holds 321, or 0x141, which has the 0x100 projection bit
  // too, but it comes after the disabled stage and must not count.
  EXPECT_EQ(key.projected, 0x2u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(key.tex_info[s].kind, tex_[s].kind);
  EXPECT_EQ(key.tex_info[1].flags, 4u);
}

TEST_F(Keys, ProgramBoundProjectsEveryKeptStage) {
  for (int s = 0; s < 4; ++s) Ts(s, 12) = 4;
  BindProgram(0x22);
  // No 0x100 bit was set in the stages, so all four bits come from the bound program.
  EXPECT_EQ(Pixel().projected, 0xFu);
  state().vs->program.clear();  // a declaration-only shader draws fixed-function
  EXPECT_EQ(Pixel().projected, 0u);
}

TEST_F(Keys, CombinerWordsAndModeNormalisation) {
  BindPixelShader();
  // Stage modes: 0 cube projection, 1 dot-cube lookup, 2 cube projection, 3 pass-through.
  state().render_states[136] = 3 | 14 << 5 | 3 << 10 | 4 << 15;
  tex_[1] = {1, 0, 0, 0};
  Ts(2, 11) = 4;
  state().Method(0x37C) = 0x1D00;
  state().render_states[141] = 1;
  PixelKey key = Pixel();
  EXPECT_EQ(key.mode, 1u);
  EXPECT_EQ(key.control, 0x100u + 53);
  EXPECT_EQ(key.rgb_in[0], 0x100u + 34);
  EXPECT_EQ(key.rgb_out[7], 0x100u + 52);
  EXPECT_EQ(key.alpha_in[7], 0x100u + 7);
  EXPECT_EQ(key.alpha_out[0], 0x100u + 26);
  EXPECT_EQ(key.final_abcd, 0x100u + 8);
  EXPECT_EQ(key.final_efg, 0x100u + 9);
  EXPECT_EQ(key.compare_mode, 0x100u + 42);
  EXPECT_EQ(key.dot_mapping, 0x100u + 55);
  EXPECT_EQ(key.input_texture, 0x100u + 56);
  // 2D texture: 1; 2D dot-cube: 13; no texture: 0; pass-through without texture stays.
  EXPECT_EQ(key.tex_modes, 1u | 13u << 5 | 0u << 10 | 4u << 15);
  // One bit per stage: the setting was made on stage 2, hence 1 << 2.
  EXPECT_EQ(key.alpha_kill, 0x4u);
  EXPECT_EQ(key.flat, 1u);
  EXPECT_EQ(key.two_sided, 1u);
  EXPECT_EQ(key.quad, 0u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(key.stages[s].color_op, 0u);
}

TEST_F(Keys, ModeNormalisationTable) {
  BindPixelShader();
  struct Case {
    unsigned mode;
    TexInfo tex;
    unsigned expected;
  } cases[] = {
      {3, {1, 0, 1, 0}, 2}, {3, {0, 0, 0, 0}, 0},   {4, {0, 0, 0, 0}, 4},
      {5, {0, 0, 0, 0}, 5}, {10, {0, 0, 0, 0}, 10}, {17, {0, 0, 0, 0}, 17},
      {6, {0, 0, 0, 0}, 0}, {1, {2, 0, 0, 0}, 2},   {2, {3, 0, 0, 0}, 3},
      {2, {1, 0, 0, 0}, 1}, {13, {3, 0, 0, 0}, 14}, {14, {2, 0, 0, 0}, 13},
      {6, {1, 0, 0, 0}, 6}, {31, {1, 0, 0, 0}, 31},
  };
  for (const Case& c : cases) {
    // The other three five-bit fields are zero, so comparing the whole word also shows that they
    // stay zero. Mode 14 with kind 2 goes in as 14 << 10 and must come out as 13 << 10.
    state().render_states[136] = c.mode << 10;  // stage 2
    tex_[2] = c.tex;
    EXPECT_EQ(Pixel().tex_modes, c.expected << 10) << c.mode << " kind " << int(c.tex.kind);
  }
}

TEST_F(Keys, FlatOnlySeparatesCacheEntries) {
  Ts(0, 12) = 4;
  PixelKey smooth = Pixel();
  state().Method(0x37C) = 0x1D00;
  PixelKey flat = Pixel();
  EXPECT_FALSE(flat == smooth);
  EXPECT_NE(gpu::Hash(&flat, sizeof flat, gpu::kHashSeed),
            gpu::Hash(&smooth, sizeof smooth, gpu::kHashSeed));
  EXPECT_EQ(gpu::PixelHlsl(flat), gpu::PixelHlsl(smooth));
  // Setting this one field makes the keys equal, which proves that nothing else differed between
  // them.
  smooth.flat = 1;
  EXPECT_TRUE(flat == smooth);
}

TEST_F(Keys, FixedKeyLighting) {
  auto& rs = state().render_states;
  rs[102] = 1;
  rs[103] = 1;
  rs[142] = 1;
  rs[111] = 1;
  rs[110] = 2;
  rs[112] = 6;  // masked to two bits
  rs[113] = 1;
  state().light_mask = 0x0B;  // lights 0, 1, 3
  // The types run 1, 2, 3, 1 and so on. With mask 0x0B, lights 0, 1 and 3 put types 1, 2 and 1
  // into their two-bit fields, which gives 1 + 8 + 64 = 73.
  for (int i = 0; i < 8; ++i) state().lights[i].type = 1 + i % 3;
  FixedKey key = gpu::MakeFixedKey(state());
  EXPECT_EQ(key.flags, 1u | 2 | 8);               // sources need colour-from-vertex
  EXPECT_EQ(key.lights, 1u | 2u << 2 | 1u << 6);  // light 2 is disabled

  rs[105] = 1;
  rs[104] = 1;
  key = gpu::MakeFixedKey(state());
  EXPECT_EQ(key.flags, 15u | 1u << 8 | 2u << 10 | 2u << 12 | 1u << 14);

  // Lighting off: no flags or lights, but the coordinates are still keyed.
  rs[102] = 0;
  Ts(1, 28) = 0x30001;  // set 1, generation 3
  Ts(1, 21) = 0x103;    // three components, projected
  // The expected coordinate word adds up to 0x2B31. Its top part, 2, is the number of supplied
  // components for a handle of 0.
  key = gpu::MakeFixedKey(state());
  EXPECT_EQ(key.flags, 0u);
  EXPECT_EQ(key.lights, 0u);
  EXPECT_EQ(key.coords[1], 1u | 0x30 | 0x300 | 0x800 | 2u << 12);
}

TEST_F(Keys, SuppliedComponents) {
  Ts(0, 28) = 1;
  // Flexible vertex format: size code 3 for set 1 means one component.
  state().vs_handle = 3u << 18;
  EXPECT_EQ(gpu::MakeFixedKey(state()).coords[0], 1u | 1u << 12);
  state().vs_handle = 1u << 18;
  EXPECT_EQ(gpu::MakeFixedKey(state()).coords[0] >> 12, 3u);

  // A program handle: from the data type of register 10.
  struct Case {
    uint32_t type, n;
  } cases[] = {{0x16, 3}, {0x52, 3}, {0x12, 1}, {0x22, 2}, {0x32, 3}, {0x42, 4}, {0x02, 2}};
  // The high digit of the type is the count for 0x12 to 0x42, while 0x16, 0x52 and 0x02 are the
  // exceptions that need their own treatment.
  for (const Case& c : cases) {
    BindProgram(c.type);
    EXPECT_EQ(gpu::MakeFixedKey(state()).coords[0] >> 12, c.n) << std::hex << c.type;
  }
}

}  // namespace
