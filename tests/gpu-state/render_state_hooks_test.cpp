/*
 * Drives the replaced state setters and checks where a value ends up: the mirror indexed by method
 * number, the captured array indexed by state, or the library's shadow word in guest memory. Which
 * of these a setter touches depends on the state, and mapped states find their method in a table
 * in guest memory. The fixture fills that table with made-up methods, so a mirror entry tells
 * which state wrote it.
 */
#include "tests/gpu-state/d3d_fixture.h"

D3D_HOOK(000ED160);  // simple render state: method in ecx, value in edx
D3D_HOOK(000ED190);  // render state by index
D3D_HOOK(000EDBC0);  // texture-stage state by index
D3D_HOOK(000ED9C0);  // texture-stage state 28
D3D_HOOK(000EDB40);  // texture-stage state 29
D3D_HOOK(000EDB80);  // texture-stage state 30
D3D_HOOK(000ED130);  // render state 136
D3D_HOOK(000EE8A0);  // render state 165

namespace d3dtest {
namespace {

using namespace d3d::guest_data;

class RenderStateHooks : public D3dTest {
 protected:
  // The base SetUp maps the image, so it has to come before the table is written.
  void SetUp() override {
    D3dTest::SetUp();
    // The library's method table: state i maps onto method 0x1000 + 4 i.
    for (uint32_t i = 0; i < 92; ++i) guest::Write32(kRenderStateMethods + 4 * i, 0x1000 + 4 * i);
  }
  static uint32_t Shadow(uint32_t i) { return guest::Read32(RenderShadow(i)); }
  static uint32_t StageShadowWord(uint32_t s, uint32_t t) {
    return guest::Read32(StageShadow(s, t));
  }
};

TEST_F(RenderStateHooks, SimpleStateWritesTheMirrorByMethod) {
  guest::Registers regs;
  regs.ecx = 0x1D6F;  // low bits are ignored
  regs.edx = 42;
  EXPECT_EQ(CallStdcall(&sub_000ED160, {}, regs), 0u);
  EXPECT_EQ(state().Method(0x1D6C), 42u);
}

// State 7 takes two routes: the table sends it to method 0x1000 + 28, and its special case copies
// the value to state 143 and method 0x30C.
TEST_F(RenderStateHooks, SpecialIndexSevenAlsoFeedsState143AndItsMethod) {
  CallStdcall(&sub_000ED190, {7, 1});
  EXPECT_EQ(state().render_states[143], 1u);
  EXPECT_EQ(Shadow(143), 1u);
  EXPECT_EQ(Shadow(7), 1u);
  EXPECT_EQ(state().Method(0x30C), 1u);
  EXPECT_EQ(state().Method(0x1000 + 4 * 7), 1u);  // by the library's table
  EXPECT_EQ(state().render_states[7], 0u);        // mapped states live in the mirror
}

TEST_F(RenderStateHooks, OtherSpecialsWriteTheirMethods) {
  CallStdcall(&sub_000ED190, {14, 5});
  CallStdcall(&sub_000ED190, {23, 6});
  CallStdcall(&sub_000ED190, {52, 8});
  EXPECT_EQ(state().Method(0x35C), 5u);
  EXPECT_EQ(state().Method(0x354), 6u);
  EXPECT_EQ(state().Method(0x370), 8u);
  EXPECT_EQ(state().render_states[144], 8u);
  EXPECT_EQ(Shadow(144), 8u);
}

// Index 100 is past the 92 mapped states. Comparing the whole mirror with a fresh one catches a
// write to any method.
TEST_F(RenderStateHooks, DeferredStatesGoToTheStateAndShadowOnly) {
  CallStdcall(&sub_000ED190, {100, 5});
  EXPECT_EQ(state().render_states[100], 5u);
  EXPECT_EQ(Shadow(100), 5u);
  gpu::State expected;
  expected.render_states[100] = 5;
  EXPECT_EQ(state().methods, expected.methods);
}

// 166 is the first index refused; 165 is still a state, as the test below stores it.
TEST_F(RenderStateHooks, IndexPastTheLastStateChangesNothing) {
  CallStdcall(&sub_000ED190, {200, 5});
  CallStdcall(&sub_000ED190, {166, 5});
  const gpu::State untouched;
  EXPECT_EQ(state().render_states, untouched.render_states);
  EXPECT_EQ(state().methods, untouched.methods);
  EXPECT_EQ(Shadow(166), 0u);
}

TEST_F(RenderStateHooks, OneValueSettersStoreTheirFixedState) {
  CallStdcall(&sub_000ED130, {11});
  CallStdcall(&sub_000EE8A0, {12});
  EXPECT_EQ(state().render_states[136], 11u);
  EXPECT_EQ(Shadow(136), 11u);
  EXPECT_EQ(state().render_states[165], 12u);
  EXPECT_EQ(Shadow(165), 12u);
}

// Only the low two bits of the stage count, 6 & 3 = 2, while a state index of 32 is refused rather
// than wrapped to 0.
TEST_F(RenderStateHooks, TextureStageIndexIsMaskedAndStateBounded) {
  CallStdcall(&sub_000EDBC0, {6, 3, 9});  // stage 6 is stage 2
  EXPECT_EQ(state().texture_states[2][3], 9u);
  EXPECT_EQ(StageShadowWord(2, 3), 9u);
  CallStdcall(&sub_000EDBC0, {1, 32, 9});
  EXPECT_EQ(state().texture_states[1], (std::array<uint32_t, 32>{}));
  EXPECT_EQ(StageShadowWord(1, 31), 0u);
  EXPECT_EQ(guest::Read32(StageShadow(2, 0)), 0u);  // where stage 1, state 32 would land
}

// Stage 5 is stage 1 after masking, so the three calls share one stage and differ only in the
// state they store.
TEST_F(RenderStateHooks, OnlyStageState28HasAShadowWord) {
  CallStdcall(&sub_000ED9C0, {5, 1});
  CallStdcall(&sub_000EDB40, {5, 2});
  CallStdcall(&sub_000EDB80, {5, 3});
  EXPECT_EQ(state().texture_states[1][28], 1u);
  EXPECT_EQ(state().texture_states[1][29], 2u);
  EXPECT_EQ(state().texture_states[1][30], 3u);
  EXPECT_EQ(StageShadowWord(1, 28), 1u);
  EXPECT_EQ(StageShadowWord(1, 29), 0u);
  EXPECT_EQ(StageShadowWord(1, 30), 0u);
}

}  // namespace
}  // namespace d3dtest
