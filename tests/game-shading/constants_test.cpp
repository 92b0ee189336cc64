// Placing constant operands in selector inputs and temporaries, and
// bypassing stages that only pass such an input on.
#include "tests/game-shading/shading_fixture.h"

namespace {

using namespace testing_shading;

// The plan is 16 bytes: a colour and an alpha byte for each of eight registers, carried from one
// placement to the next. Registers 0 to 3 are reached through selectors, and the temporaries start
// at 4.
class ConstantsTest : public ShadingTest {
 protected:
  void SetUp() override {
    ShadingTest::SetUp();
    plan_ = Scratch() + 0xA0000;
    guest::Fill(plan_, 0, 16);
  }
  uint8_t PlanColour(int r) const { return guest::Read8(plan_ + 2 * r); }
  uint8_t PlanAlpha(int r) const { return guest::Read8(plan_ + 2 * r + 1); }
  // The plan travels in eax and the stage on the stack. The cast turns a failure into a negative
  // number.
  int Place(uint32_t s) { return static_cast<int>(CallCdecl(sub_000211E0, {s}, {.eax = plan_})); }
  // A used stage of operation 5 whose colour A reads `k`.
  uint32_t Reader(uint32_t k) {
    const uint32_t s = Stage();
    ColourOp(s, kOpN);
    Colour(s, {0, k, 8, 0, 2, kTextureInput, 7, 0});
    CallCdecl(sub_00020600, {s, 1});
    return s;
  }
  uint32_t plan_ = 0;
};

TEST_F(ConstantsTest, TwoStagesShareOneConstantsRegisterAndSelector) {
  const uint32_t k = Const(0x1000, 1);
  const uint32_t s1 = Reader(k), s2 = Reader(k);
  EXPECT_EQ(Place(s1), 0);
  // The second stage finds the constant already in register 0 and selects it there, taking no new
  // register.
  EXPECT_EQ(Place(s2), 0);
  for (uint32_t s : {s1, s2}) {
    EXPECT_EQ(StageNode{s}.selector(kColour), RegisterSelector(0));
    EXPECT_EQ(StageNode{s}.operand(kColour, 0).kind(), kSelector);
    EXPECT_EQ(StageNode{s}.operand(kColour, 0).reg(), 14);
  }
  EXPECT_EQ(ConstNode{k}.reg(), 0);
  EXPECT_EQ(PlanColour(0), 3);
}

TEST_F(ConstantsTest, ScalarsTakeAlphaComponentsThenRegisterZero) {
  // Component 3 of registers 1 to 3 goes first; the fourth scalar then falls to component 0 of
  // register 0.
  const int expected[][2] = {{1, 3}, {2, 3}, {3, 3}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint32_t k = Const(0x1000 + 4 * i, kScalarKind);
    const uint32_t s = Reader(k);
    EXPECT_EQ(Place(s), 0);
    EXPECT_EQ(ConstNode{k}.reg(), expected[i][0]);
    EXPECT_EQ(ConstNode{k}.component(), expected[i][1]);
    EXPECT_EQ(StageNode{s}.selector(kColour), ComponentSelector(expected[i][0], expected[i][1]));
  }
  EXPECT_EQ(PlanColour(0), 1);
}

TEST_F(ConstantsTest, FifthWholeRegisterConstantGoesToATemporary) {
  // Four whole-register constants use up registers 0 to 3, which leaves a temporary for the next
  // one. Its operand becomes a plain register read, and the stage needs no selector.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Place(Reader(Const(0x1000 + 4 * i, 1))), 0);
  const uint32_t k = Const(0x2000, 1);
  const uint32_t s = Reader(k);
  EXPECT_EQ(Place(s), 0);
  EXPECT_EQ(ConstNode{k}.reg(), 4);
  EXPECT_EQ(StageNode{s}.operand(kColour, 0).kind(), kRegister);
  EXPECT_EQ(StageNode{s}.operand(kColour, 0).reg(), ColourTemporaryCode(4));
  EXPECT_EQ(StageNode{s}.selector(kColour), kNone);
  EXPECT_EQ(PlanColour(4), 3);
}

TEST_F(ConstantsTest, ConstantInATemporaryIsReadAsARegister) {
  const uint32_t k = Const(0x1000, 1);
  const uint32_t pass = PassStage(0, k, 7, 0);
  CallCdecl(sub_00020600, {pass, 1});
  EXPECT_EQ(Place(pass), 0);  // a plain pass goes to a temporary first
  EXPECT_EQ(ConstNode{k}.reg(), 4);
  const uint32_t s = Reader(k);
  // The selector step answers -1 for a constant that already sits in a temporary. The full
  // placement then points the operand at that temporary and leaves the selector unset.
  EXPECT_EQ(CallCdecl(sub_00020FD0, {}, {.eax = s, .esi = 0, .edi = plan_}), 0xFFFFFFFFu);
  EXPECT_EQ(Place(s), 0);
  EXPECT_EQ(StageNode{s}.operand(kColour, 0).reg(), ColourTemporaryCode(4));
  EXPECT_EQ(StageNode{s}.selector(kColour), kNone);
}

TEST_F(ConstantsTest, SelectorHoldingAnotherConstantFallsBackToATemporary) {
  const uint32_t k1 = Const(0x1000, 1), k2 = Const(0x2000, 1);
  const uint32_t s = Stage();
  ColourOp(s, kOpN);
  // Both constants compete for the stage's one colour selector. k1 takes it for register 0, so k2
  // has to move to temporary 4.
  Colour(s, {0, k1, 0, k2, 2, kTextureInput, 7, 0});
  CallCdecl(sub_00020600, {s, 1});
  EXPECT_EQ(Place(s), 0);
  EXPECT_EQ(StageNode{s}.selector(kColour), RegisterSelector(0));
  EXPECT_EQ(ConstNode{k2}.reg(), 4);
  EXPECT_EQ(StageNode{s}.operand(kColour, 1).reg(), ColourTemporaryCode(4));
  EXPECT_EQ(PlanColour(1), 0);  // nothing was taken for the refused selector
}

TEST_F(ConstantsTest, AlphaConstantsUseTheAlphaSelectorThenATemporary) {
  const uint32_t k1 = Const(0x1000, 1), k2 = Const(0x2000, kScalarKind);
  const uint32_t s = Stage();
  AlphaOp(s, kOpQ);
  Alpha(s, {0, k1, 0, k2, 1, kTextureInput, 7, 0});
  // The 2 marks the alpha half as used, as 1 does for the colour half. k1 then gets the alpha
  // selector for register 1, component 3, and the scalar lands in the alpha byte of temporary 4.
  CallCdecl(sub_00020600, {s, 2});
  EXPECT_EQ(Place(s), 0);
  EXPECT_EQ(StageNode{s}.selector(kAlpha), AlphaSelector(1, 3));
  EXPECT_EQ(StageNode{s}.operand(kAlpha, 0).reg(), 6);
  EXPECT_EQ(ConstNode{k2}.reg(), 4);
  EXPECT_EQ(StageNode{s}.operand(kAlpha, 1).reg(), AlphaTemporaryCode(4));
  EXPECT_EQ(PlanAlpha(4), 1);
}

TEST_F(ConstantsTest, UnusedHalvesPlaceNothing) {
  const uint32_t k = Const(0x1000, 1);
  const uint32_t s = Stage();
  ColourOp(s, kOpN);
  Colour(s, {0, k, 8, 0, 2, kTextureInput, 7, 0});
  // Without a call to sub_00020600 the half counts as unused, so placement succeeds and the
  // constant gets no register.
  EXPECT_EQ(Place(s), 0);
  EXPECT_EQ(ConstNode{k}.reg(), kNone);
}

TEST_F(ConstantsTest, NoPlaceLeftFails) {
  // Registers 0..3 and the four temporaries taken.
  guest::Fill(plan_, 3, 16);
  const uint32_t k = Const(0x1000, 1);
  const uint32_t s = Reader(k);
  // A failed placement leaves the operand naming the ConstNode, not a half-made register read.
  EXPECT_LT(Place(s), 0);
  EXPECT_EQ(StageNode{s}.operand(kColour, 0).kind(), kConstNode);
}

TEST_F(ConstantsTest, ReadersBypassAConstantPass) {
  const uint32_t k = Const(0x1000, 1);
  const uint32_t pass = PassStage(0, k, 7, 0);
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  Colour(root, {1, pass, 8, 0, 2, kTextureInput, 7, 0});
  CallCdecl(sub_00020600, {root, 1});
  // The pass is placed before the bypass runs, because the reader takes over the temporary its
  // constant was given. Afterwards the root reads temporary 4 with k as its source, and the pass
  // has no colour readers left.
  EXPECT_EQ(Place(pass), 0);
  EXPECT_EQ(ConstNode{k}.uses(), 1);
  EXPECT_EQ(CallCdecl(sub_00023AB0, {root}), 0u);
  const Operand a = StageNode{root}.operand(kColour, 0);
  EXPECT_EQ(a.kind(), kRegister);
  EXPECT_EQ(a.reg(), ColourTemporaryCode(4));
  EXPECT_EQ(a.source(), k);
  EXPECT_EQ(StageNode{pass}.uses(kColour), 0u);
  EXPECT_EQ(ConstNode{k}.uses(), 1);  // the reader's use for the pass's
}

}  // namespace
