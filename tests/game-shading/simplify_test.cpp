// Simplification: folding through pass-through stages, range flags, the
// algebraic rules to a fixed point, and merging a child into its reader.
#include "tests/game-shading/shading_fixture.h"

namespace {

using namespace testing_shading;

// Builds small stage graphs in guest memory, runs the simplifier or one of its phases on them, and
// reads the stages back through StageNode. Simplify takes the root of a graph, while the other
// helpers enter a single phase on one stage, so a failure can be traced to folding, range flags,
// rules or merging. Stages that are to count as read must first be marked through sub_00020600,
// with 1 for the colour half and 2 for the alpha half. Use counts matter as much as operands: a
// folded or merged child must end with none.
class SimplifyTest : public ShadingTest {
 protected:
  // The root goes on the stack here, but the phase helpers below pass their stage in esi or edi,
  // so the register named in each call is part of what is tested.
  bool Simplify(uint32_t node) { return CallCdecl(sub_00023A50, {node}) != 0; }
  bool Rules(uint32_t s) { return CallCdecl(sub_00022720, {}, {.esi = s}) != 0; }
  bool Merge(uint32_t s) { return CallCdecl(sub_00022EA0, {}, {.edi = s}) != 0; }
  void Range(uint32_t s) { CallCdecl(sub_00023900, {}, {.esi = s}); }
  // Matches what WriteShadingTables puts at kDefaultOperand: code kZero, register kNone and no
  // source.
  static bool IsDefault(Operand o) {
    return o.kind() == 0 && o.code() == kZero && o.reg() == kNone && o.source() == 0;
  }
  // A chain of three colour pass-throughs ending in the texture input bound
  // to 0x5000, read by a stage of operation 5 through A.
  uint32_t TextureChain() {
    const uint32_t p3 = PassStage(2, kTextureInput, 7, 0);
    // Only the last stage of the chain carries the bound object, so a fold that brings the texture
    // upwards has to bring 0x5000 with it.
    CallCdecl(sub_00020E80, {p3, 0x5000, 255});
    const uint32_t p2 = PassStage(1, p3, 7, 0);
    const uint32_t p1 = PassStage(1, p2, 7, 0);
    return p1;
  }
};

// Folding goes through all three stages: root's A ends as the texture operand itself, and the
// object bound to p3 and its texture number move to root. With A no longer reading p1, the use
// count of p1 drops to zero.
TEST_F(SimplifyTest, PassThroughChainEndingInTextureCollapses) {
  const uint32_t p1 = TextureChain();
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  Colour(root, {1, p1, 8, 0, 8, 0, 7, 0});
  CallCdecl(sub_00020600, {root, 1});
  EXPECT_TRUE(Simplify(root));
  const StageNode n{root};
  EXPECT_EQ(n.operand(kColour, 0).kind(), kTexture);
  EXPECT_EQ(n.operand(kColour, 0).source(), kTextureInput);
  EXPECT_EQ(n.operand(kColour, 0).reg(), 8);
  EXPECT_EQ(n.bound_object(), 0x5000u);
  EXPECT_EQ(n.texture(), 1);
  EXPECT_EQ(StageNode{p1}.uses(kColour), 0u);
}

TEST_F(SimplifyTest, FoldingAnotherBoundObjectIsRefused) {
  const uint32_t p1 = TextureChain();
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  // C already reads root's own texture, bound to 0x6000 below. A stage holds one bound object, so
  // taking the texture of the chain into A would make C or A read the wrong one; A must keep
  // reading p1.
  Colour(root, {1, p1, 8, 0, 3, kTextureInput, 7, 0});
  CallCdecl(sub_00020E80, {root, 0x6000, 255});
  CallCdecl(sub_00020600, {root, 1});
  Simplify(root);
  const StageNode n{root};
  EXPECT_EQ(n.operand(kColour, 0).kind(), kStageOutput);
  EXPECT_EQ(n.operand(kColour, 0).source(), p1);
  EXPECT_EQ(n.bound_object(), 0x6000u);
  // The chain below still folded into its first stage.
  EXPECT_EQ(StageNode{p1}.operand(kColour, 3).kind(), kTexture);
  EXPECT_EQ(StageNode{p1}.bound_object(), 0x5000u);
}

TEST_F(SimplifyTest, OperandReadingAnUnsetHalfBecomesTheDefault) {
  const uint32_t empty = Stage();
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  AlphaOp(root, kOpQ);
  Colour(root, {1, empty, 8, 0, 8, 0, 7, 0});
  Alpha(root, {2, empty, 8, 0, 8, 0, 7, 0});
  CallCdecl(sub_00020600, {root, 1});
  CallCdecl(sub_00020600, {root, 2});
  // Calls the folding phase directly. The stage named empty has neither half set, so both readers
  // lose their source, and the nonzero result reports the change.
  EXPECT_TRUE(CallCdecl(sub_00022390, {}, {.edi = root}) != 0);
  EXPECT_TRUE(IsDefault(StageNode{root}.operand(kColour, 0)));
  EXPECT_TRUE(IsDefault(StageNode{root}.operand(kAlpha, 0)));
  EXPECT_EQ(StageNode{empty}.uses(kColour), 0u);
  EXPECT_EQ(StageNode{empty}.uses(kAlpha), 0u);
}

// One row drives both halves. The expected flag is 1 when the result can leave 0..1: a value of
// one times two gives 2, one plus a half gives 1.5, and zero minus a half gives -0.5. A plus D
// reaches 2, but halved it is back at 1 and the flag stays 0.
struct RangeCase {
  const char* name;
  uint8_t op, bias, scale;
  uint32_t a_code;  // 7: A absent
  int d;            // 0 zero, 1 the value one, 2 a clamped range-1 stage, 3 unclamped
  uint8_t expected;
};

TEST_F(SimplifyTest, RangeFlags) {
  const RangeCase cases[] = {
      {"D alone", 0, 0, 0, 7, 1, 0},
      {"D times two", 0, 0, 1, 7, 1, 1},
      {"operation 1 with A", 1, 0, 0, 8, 0, 1},
      {"A plus D", 0, 0, 0, 8, 1, 1},
      {"A plus D halved", 0, 0, 3, 8, 1, 0},
      {"D plus a half", 0, 1, 0, 7, 1, 1},
      {"minus a half", 0, 2, 0, 7, 0, 1},
      {"nothing", 0, 0, 2, 7, 0, 0},
      {"D from a clamped wide stage", 0, 0, 0, 7, 2, 0},
      {"D from an unclamped wide stage", 0, 0, 3, 7, 3, 1},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The source for rows with d of 2 or 3. Its range flag is set in both halves and only the
    // clamp differs, so these rows show that a clamp hides the wide range from the reader. Without
    // the clamp even halving leaves the reader wide, since the flag says nothing of how far the
    // value goes.
    const uint32_t wide = Stage();
    StageNode{wide}.range(kColour) = 1;
    StageNode{wide}.clamp(kColour) = c.d == 2 ? 1 : 0;
    StageNode{wide}.range(kAlpha) = 1;
    StageNode{wide}.clamp(kAlpha) = c.d == 2 ? 1 : 0;
    const uint32_t s = Stage();
    ColourOp(s, c.op, c.bias, c.scale);
    AlphaOp(s, c.op, c.bias, c.scale);
    // Zero is code 7 in both halves, but the value one is 8 in colour and 9 in alpha, and the wide
    // stage is read by code 1 in colour and 2 in alpha.
    const uint32_t d_code = c.d == 0 ? 7 : c.d == 1 ? 8 : 1;
    const uint32_t d_source = c.d >= 2 ? wide : 0;
    Colour(s, {c.a_code, 0, 7, 0, 7, 0, d_code, d_source});
    Alpha(s, {c.a_code == 7 ? 7u : 9u, 0, 7, 0, 7, 0,
              c.d == 0   ? 7u
              : c.d == 1 ? 9u
                         : 2u,
              d_source});
    Range(s);
    EXPECT_EQ(StageNode{s}.range(kColour), c.expected);
    EXPECT_EQ(StageNode{s}.range(kAlpha), c.expected);
  }
}

TEST_F(SimplifyTest, UnreadColourHalfKeptWhenAlphaNeedsIt) {
  for (uint8_t alpha_op : {uint8_t{5}, uint8_t{14}}) {
    SCOPED_TRACE(alpha_op);
    const uint32_t s = Stage();
    ColourOp(s, kOpN);
    Colour(s, {1, kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
    AlphaOp(s, alpha_op);
    Alpha(s, {1, kTextureInput, 9, 0, 2, kTextureInput, 7, 0});
    // Only the alpha half is marked as read. Alpha operation 5 still keeps the colour half with
    // its texture operand, while with operation 14 the colour half is dropped and its four
    // operands return to the default.
    CallCdecl(sub_00020600, {s, 2});
    Rules(s);
    const StageNode n{s};
    if (alpha_op == 5) {
      EXPECT_EQ(n.op(kColour), kOpN);
      EXPECT_EQ(n.operand(kColour, 0).kind(), kTexture);
    } else {
      EXPECT_EQ(n.op(kColour), kNone);
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsDefault(n.operand(kColour, i)));
    }
  }
}

// With all operands zero the half yields zero and can go. Bias code 1 adds a half, so the same
// operands then yield 0.5 and dropping the half would change the result.
TEST_F(SimplifyTest, BodyLDropsAZeroHalfOnlyWithoutBias) {
  for (uint8_t bias : {uint8_t{0}, uint8_t{1}}) {
    const uint32_t s = Stage();
    ColourOp(s, kOpL, bias);
    Colour(s, {7, 0, 7, 0, 7, 0, 7, 0});
    CallCdecl(sub_00020600, {s, 1});
    Rules(s);
    EXPECT_EQ(StageNode{s}.op(kColour), bias == 0 ? kNone : kOpL);
  }
}

TEST_F(SimplifyTest, RulesRunToAFixedPoint) {
  // Body M makes a pass of D; body L then finds D zero and drops the half.
  const uint32_t s = Stage();
  ColourOp(s, kOpM);
  Colour(s, {1, kTextureInput, 8, 0, 7, 0, 7, 0});
  CallCdecl(sub_00020600, {s, 1});
  EXPECT_TRUE(Rules(s));
  const StageNode n{s};
  EXPECT_EQ(n.op(kColour), kNone);
  // No texture operand is left, so the bound object goes too.
  EXPECT_EQ(n.texture(), kNone);
  // Nothing is left to change, so a second run returns zero; this is what shows that the first one
  // reached the fixed point.
  EXPECT_FALSE(Rules(s));
}

// With C and D zero the stage only passes A on. The rule writes that as a pass through D, the slot
// in which the stages of TextureChain hold their operand, and sets the clamp.
TEST_F(SimplifyTest, BodyLMovesASingleOperandIntoDAndClamps) {
  const uint32_t s = Stage();
  ColourOp(s, kOpL);
  Colour(s, {1, kTextureInput, 8, 0, 7, 0, 7, 0});
  CallCdecl(sub_00020600, {s, 1});
  EXPECT_TRUE(Rules(s));
  const StageNode n{s};
  EXPECT_EQ(n.op(kColour), 0);
  EXPECT_EQ(n.operand(kColour, 3).kind(), kTexture);
  EXPECT_TRUE(IsDefault(n.operand(kColour, 0)));
  EXPECT_TRUE(IsDefault(n.operand(kColour, 1)));
  EXPECT_EQ(n.clamp(kColour), 1);
}

// A and B are zero and C holds the texture. Body R moves C into A, resets C to the default and
// turns the operation into 0.
TEST_F(SimplifyTest, AlphaBodyRMovesCIntoA) {
  const uint32_t s = Stage();
  AlphaOp(s, kOpR);
  Alpha(s, {7, 0, 7, 0, 1, kTextureInput, 9, 0});
  CallCdecl(sub_00020600, {s, 2});
  EXPECT_TRUE(Rules(s));
  const StageNode n{s};
  EXPECT_EQ(n.op(kAlpha), 0);
  EXPECT_EQ(n.operand(kAlpha, 0).kind(), kTexture);
  EXPECT_TRUE(IsDefault(n.operand(kAlpha, 2)));
}

TEST_F(SimplifyTest, UnknownRuleEntryLeavesTheStage) {
  // Operation 3 normally selects body M. The entry is replaced after the fixture wrote the tables,
  // and an entry that names no body must count as no rule.
  guest::Write8(kColourRuleCases + 3, 9);  // past the four bodies
  const uint32_t s = Stage();
  ColourOp(s, 3);
  Colour(s, {7, 0, 7, 0, 7, 0, 7, 0});
  CallCdecl(sub_00020600, {s, 1});
  EXPECT_FALSE(Rules(s));
  EXPECT_EQ(StageNode{s}.op(kColour), 3);
}

TEST_F(SimplifyTest, BiasAndScaleCombinations) {
  const uint32_t out = Scratch() + 0xA0000;
  struct Bias {
    uint8_t first, op, second;
    bool ok;
    uint8_t code;
  };
  // Bias code 1 adds a half and 2 takes it away. Operation 0 adds both biases: 1 with 2 cancels to
  // 0, while 1 with 1 makes a whole one, for which there is no code. Operation 1 subtracts the
  // first from the second, so first 2 and second 0 give 0 - (-1/2), which is code 1.
  for (const Bias& b : {Bias{1, 0, 1, false, 0}, Bias{1, 0, 2, true, 0}, Bias{1, 1, 1, true, 0},
                        Bias{0, 0, 2, true, 2}, Bias{2, 1, 0, true, 1}, Bias{2, 0, 2, false, 0}}) {
    guest::Write8(out, 0xEE);
    EXPECT_EQ(CallCdecl(sub_00022CC0, {b.second}, {.eax = b.first, .ecx = b.op, .edx = out}),
              b.ok ? 1u : 0u);
    // A refused pair must leave the output byte as it was, so 0xEE has to survive.
    EXPECT_EQ(guest::Read8(out), b.ok ? b.code : 0xEE);
  }
  struct Scale {
    uint8_t first, second;
    bool ok;
    uint8_t code;
  };
  // Codes 1, 2 and 3 stand for times two, times four and a half. Two doublings make code 2 and a
  // half with a doubling makes 0; sixteen and a quarter have no code and are refused. Code 4
  // behaves here like no scaling.
  for (const Scale& s : {Scale{1, 1, true, 2}, Scale{3, 1, true, 0}, Scale{2, 2, false, 0},
                         Scale{3, 3, false, 0}, Scale{0, 3, true, 3}, Scale{4, 1, true, 1}}) {
    EXPECT_EQ(CallCdecl(sub_00022D20, {}, {.eax = s.first, .edx = s.second, .esi = out}),
              s.ok ? 1u : 0u);
    if (s.ok) {
      EXPECT_EQ(guest::Read8(out), s.code);
    }
  }
}

class MergeTest : public SimplifyTest {
 protected:
  // A child of operation 5 with D zero, range flag 0, read by N through A.
  void Build(uint8_t n_op) {
    child_ = Stage();
    ColourOp(child_, kOpN);
    Colour(child_, {1, kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
    StageNode{child_}.range(kColour) = 0;
    n_ = Stage();
    ColourOp(n_, n_op);
    Colour(n_, {1, child_, 7, 0, 7, 0, 7, 0});
  }
  uint32_t child_ = 0, n_ = 0;
};

TEST_F(MergeTest, ChildThroughATakesItsOperation) {
  for (uint8_t op : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(op);
    Build(op);
    EXPECT_TRUE(Merge(n_));
    const StageNode n{n_};
    // Reader operation 0 gives way to the child's 5, whereas reader operation 1 ends as 0. The
    // child's operands keep their slots: the value one in B shows as register 12, and C keeps code
    // 2.
    EXPECT_EQ(n.op(kColour), op == 0 ? kOpN : 0);
    EXPECT_EQ(n.operand(kColour, 0).kind(), kTexture);
    EXPECT_EQ(n.operand(kColour, 1).reg(), 12);
    EXPECT_EQ(n.operand(kColour, 2).code(), 2);
    EXPECT_EQ(StageNode{child_}.uses(kColour), 0u);
  }
}

// Only the range flag differs from the mergeable case for operation 0. A refused merge must also
// leave the reader's operand and the child's use count untouched.
TEST_F(MergeTest, WideChildIsNeverMergedThroughA) {
  Build(0);
  StageNode{child_}.range(kColour) = 1;
  EXPECT_FALSE(Merge(n_));
  EXPECT_EQ(StageNode{n_}.operand(kColour, 0).source(), child_);
  EXPECT_EQ(StageNode{child_}.uses(kColour), 1u);
}

TEST_F(MergeTest, ClampedWideChildThroughDOnlyRescaled) {
  const uint32_t w = Stage();
  ColourOp(w, 1, 0, 1, 1);
  Colour(w, {1, kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
  StageNode{w}.range(kColour) = 1;
  const uint32_t n = Stage();
  ColourOp(n, 0, 0, 1);
  Colour(n, {7, 0, 7, 0, 7, 0, 1, w});
  EXPECT_TRUE(Merge(n));
  // Two doublings become times four, and the child's clamp moves to the merged stage.
  EXPECT_EQ(StageNode{n}.scale(kColour), 2);
  EXPECT_EQ(StageNode{n}.clamp(kColour), 1);
  EXPECT_EQ(StageNode{n}.operand(kColour, 0).kind(), kTexture);
  EXPECT_EQ(StageNode{w}.uses(kColour), 0u);
  // With scale code 3 on the reader it stays.
  const uint32_t n2 = Stage();
  // Halving after a clamp can't be merged. A child value of 0.8 doubled is 1.6, clamped to 1 and
  // halved to 0.5; one merged stage would scale by one and give 0.8.
  ColourOp(n2, 0, 0, 3);
  Colour(n2, {7, 0, 7, 0, 7, 0, 1, w});
  EXPECT_FALSE(Merge(n2));
}

// A reader that passes a child's result through D takes the child's
// operands and, with them, the operation that combines them: a child that
// subtracts (operation 1) still subtracts in the merged stage, clamped and
// rescaled or not, in either half.
TEST_F(MergeTest, ChildThroughDBringsItsOperation) {
  for (int h : {kColour, kAlpha}) {
    for (bool clamped : {true, false}) {
      SCOPED_TRACE(testing::Message() << "half " << h << (clamped ? " clamped" : " unclamped"));
      const uint32_t w = Stage();
      const uint32_t n = Stage();
      const uint32_t texture = h == kColour ? 1 : 5;
      if (h == kColour) {
        ColourOp(w, 1, 0, 0, clamped);
        Colour(w, {texture, kTextureInput, 7, 0, 7, 0, 8, 0});
        ColourOp(n, 0);
        Colour(n, {7, 0, 7, 0, 7, 0, 1, w});
      } else {
        AlphaOp(w, 1, 0, 0, clamped);
        Alpha(w, {texture, kTextureInput, 7, 0, 7, 0, 8, 0});
        AlphaOp(n, 0);
        Alpha(n, {7, 0, 7, 0, 7, 0, 5, w});
      }
      // One minus a texture is marked wide, which bars a merge through A but not through D.
      StageNode{w}.range(h) = 1;
      EXPECT_TRUE(Merge(n));
      const StageNode m{n};
      // If the reader kept its own operation 0, a texture of 0.25 would give 1.25 instead of 0.75.
      EXPECT_EQ(m.op(h), 1);
      EXPECT_EQ(m.operand(h, 0).kind(), kTexture);
      EXPECT_EQ(m.operand(h, 3).code(), 8);
      EXPECT_EQ(StageNode{w}.uses(h), 0u);
    }
  }
}

}  // namespace
