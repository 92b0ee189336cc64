// Golden graphs: shading graphs made with the node routines exactly as the
// model build and the materials make them, and the records they compile to,
// worked out by hand from the rules (with the tables the fixture writes:
// ConstNode passes fold by copy, rule bodies by the fixture's operation map).
#include "tests/game-shading/shading_fixture.h"

namespace {

using namespace testing_shading;
using testing::ElementsAre;

constexpr uint32_t Z = 7;  // the absent operand's code
constexpr uint32_t T = kTextureInput;
constexpr uint32_t K = kConstantInput;

class GoldenTest : public ShadingTest {
 protected:
  static constexpr uint32_t kColourRecord = 0x14B000;  // the model's colour record R
  static constexpr uint32_t kMaterial = 0x14B100;      // a material as bound object

  // The standard operation: 0, bias 0, scale 0, clamp 1.
  void Standard(uint32_t s, bool colour) {
    if (colour) {
      ColourOp(s, 0, 0, 0, 1);
    } else {
      AlphaOp(s, 0, 0, 0, 1);
    }
  }
  void Bind(uint32_t s, uint32_t object, uint32_t slot) {
    CallCdecl(sub_00020E80, {s, object, slot});
  }
  uint32_t C1() { return Const(kColourRecord + 4, 1, 0); }
  uint32_t C2() { return Const(kColourRecord + 12, 6, 3); }

  // S1 of a model with Y = 1 and alpha mode 0x2000 (with or without flag 4:
  // both give the same S1 for these values).
  uint32_t S1() {
    const uint32_t s1 = Stage();
    const uint32_t c1 = C1();
    Standard(s1, true);
    Colour(s1, {Z, 0, Z, 0, Z, 0, 1, c1});
    const uint32_t c2 = C2();
    Standard(s1, false);
    Alpha(s1, {Z, 0, Z, 0, Z, 0, 6, c2});
    return s1;
  }

  // A material without a combiner block, colour mode 0x40000 and alpha mode
  // 0x300000, alpha not skipped: its slot 7 on the current results.
  void MaterialStage(uint32_t material, uint32_t* colour, uint32_t* alpha) {
    const uint32_t n = Stage();
    Bind(n, material, 255);
    Standard(n, true);
    Colour(n, {Z, 0, 1, *colour, 1, T, Z, 0});
    Standard(n, false);
    Alpha(n, {Z, 0, 5, *alpha, 5, T, Z, 0});
    *colour = n;
    *alpha = n;
  }

  uint32_t Out(int r) const { return OutputCode(r); }
};

TEST_F(GoldenTest, ModelFromS1Alone) {
  const uint32_t s1 = S1();
  const uint32_t c1 = C1(), c2 = C2();
  ASSERT_EQ(Compile(s1), 1u);
  const std::vector<uint32_t> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const uint32_t r = records[0];
  // Both halves pass a constant: each goes to temporary register 4.
  EXPECT_THAT(Words(r, 0, 48),
              ElementsAre(0, 1, 0, 255, 255, 255, 0, 15, 15, 15, ColourTemporaryCode(4), 0, 0));
  EXPECT_EQ(guest::Read8(r + 52), 1);
  EXPECT_EQ(guest::Read32(r + 56), Out(3));
  EXPECT_THAT(Words(r, 60, 84), ElementsAre(0, 7, 7, 7, AlphaTemporaryCode(4), 0, 0));
  EXPECT_EQ(guest::Read8(r + 88), 1);
  EXPECT_EQ(guest::Read32(r + 92), Out(3));
  EXPECT_THAT(Words(r, 96, 116), ElementsAre(0, 0, 0, 0, 0, 0));
  EXPECT_THAT(Nodes(), ElementsAre(c2, c1));
  EXPECT_EQ(ConstNode{c1}.reg(), 4);
  EXPECT_EQ(ConstNode{c1}.component(), 0);
  EXPECT_EQ(ConstNode{c2}.reg(), 4);
  EXPECT_EQ(ConstNode{c2}.component(), 3);
}

TEST_F(GoldenTest, FlagFourWithOneMaterial) {
  // Flags Y = 1, flag 4, alpha mode 0x2000; one material of texture kind 4
  // (so m4 is that material and X the texture input) in the first pass.
  uint32_t cc = S1(), ca = cc;
  MaterialStage(kMaterial, &cc, &ca);
  // Flag 4, alpha mode without 0x4000: only S3.
  const uint32_t s3 = Stage();
  Bind(s3, kMaterial, 4);
  Standard(s3, true);
  Colour(s3, {Z, 0, 1, cc, 1, T, Z, 0});
  Standard(s3, false);
  Alpha(s3, {5, ca, Z, 0, 5, K, Z, 0});
  const uint32_t material_stage = cc;
  const uint32_t c1 = C1(), c2 = C2();

  ASSERT_EQ(Compile(s3), 2u);
  const std::vector<uint32_t> r = Records();
  ASSERT_EQ(r.size(), 2u);
  // The root: reads the material stage's colour and alpha in register 3.
  EXPECT_EQ(guest::Read32(r[0]), r[1]);
  EXPECT_THAT(Words(r[0], 4, 48),
              ElementsAre(1, 1, guest::Read32(r[0] + 12), guest::Read32(r[0] + 16), 4, 0, 15,
                          ColourReadCode(3), 8, 15, 0, 0));
  EXPECT_EQ(guest::Read8(r[0] + 52), 1);
  EXPECT_EQ(guest::Read32(r[0] + 56), Out(3));
  EXPECT_THAT(Words(r[0], 60, 84), ElementsAre(0, AlphaOperandCode(3), 7, 5, 7, 0, 0));
  EXPECT_EQ(guest::Read32(r[0] + 92), Out(3));
  EXPECT_THAT(Words(r[0], 96, 116), ElementsAre(0, 0, 0, 0, 0, kMaterial));
  // The material stage, which runs first: S1 folded into it, its constants
  // read through the selectors (colour 1 whole in register 0, the value in
  // register 1's alpha).
  EXPECT_EQ(guest::Read32(r[1]), 0u);
  EXPECT_EQ(guest::Read32(r[1] + 8), 0u);
  EXPECT_EQ(guest::Read32(r[1] + 20), 255u);
  EXPECT_THAT(Words(r[1], 24, 48), ElementsAre(0, 15, 14, 8, 15, 0, 0));
  EXPECT_EQ(guest::Read8(r[1] + 52), 1);
  EXPECT_EQ(guest::Read32(r[1] + 56), Out(3));
  EXPECT_THAT(Words(r[1], 60, 84), ElementsAre(0, 7, 6, 4, 7, 0, 0));
  EXPECT_EQ(guest::Read8(r[1] + 88), 1);
  EXPECT_EQ(guest::Read32(r[1] + 92), Out(3));
  EXPECT_THAT(Words(r[1], 96, 116),
              ElementsAre(0, 0, 0, RegisterSelector(0), AlphaSelector(1, 3), kMaterial));
  (void)material_stage;

  EXPECT_THAT(Nodes(), ElementsAre(c2, c1));
  EXPECT_EQ(ConstNode{c1}.reg(), 0);
  EXPECT_EQ(ConstNode{c1}.uses(), 1);
  EXPECT_EQ(ConstNode{c2}.reg(), 1);
  EXPECT_EQ(ConstNode{c2}.component(), 3);
  EXPECT_EQ(ConstNode{c2}.uses(), 1);
}

TEST_F(GoldenTest, FlagEightWithTwoMaterials) {
  // Flags Y = 1, flag 8, alpha mode 0x2000; no material of texture kind 4
  // (X is the constant input); the first material in pass 1, the second in
  // pass 2.
  constexpr uint32_t kFirst = kMaterial, kSecond = kMaterial + 0x100;
  uint32_t cc = S1(), ca = cc;
  MaterialStage(kFirst, &cc, &ca);
  const uint32_t first = cc;
  const uint32_t c4 = Const(kColourRecord + 8, 1, 0);
  const uint32_t s4 = Stage();
  Standard(s4, true);
  Colour(s4, {Z, 0, Z, 0, Z, 0, 1, c4});
  uint32_t g = s4;
  MaterialStage(kSecond, &g, &ca);
  const uint32_t second = g;
  const uint32_t s5 = Stage();
  Bind(s5, 0, 5);
  Standard(s5, true);
  Colour(s5, {Z, 0, 1, g, 1, K, Z, 0});
  const uint32_t s6 = Stage();
  Standard(s6, true);
  Colour(s6, {1, s5, Z, 0, Z, 0, 1, cc});
  const uint32_t s7 = Stage();  // H = S6 is not the alpha node
  Standard(s7, true);
  Colour(s7, {Z, 0, Z, 0, Z, 0, 1, s6});
  Standard(s7, false);
  Alpha(s7, {Z, 0, Z, 0, Z, 0, 5, ca});
  const uint32_t c1 = C1(), c2 = C2();

  // S5 merges into S6 through A, S6 (clamped, wide) into S7 through D, and
  // the second material's alpha into S7 through D exchanged into A: three
  // records, the first material's stage running first.
  ASSERT_EQ(Compile(s7), 3u);
  const std::vector<uint32_t> r = Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_THAT(Words(r[0], 20, 48),
              ElementsAre(5, 0, 15, ColourReadCode(2), 10, ColourReadCode(3), 0, 0));
  EXPECT_EQ(guest::Read32(r[0] + 8), 2u);
  EXPECT_EQ(guest::Read32(r[0] + 56), Out(3));
  EXPECT_THAT(Words(r[0], 60, 84), ElementsAre(0, 7, AlphaOperandCode(3), 4, 7, 0, 0));
  EXPECT_EQ(guest::Read8(r[0] + 88), 1);
  EXPECT_EQ(guest::Read32(r[0] + 92), Out(3));
  EXPECT_THAT(Words(r[0], 96, 116), ElementsAre(0, 0, 0, 0, 0, kSecond));

  // The second material's stage: its colour reads colour 2 through the
  // selector; its alpha half has no reader, so it is the first absent one.
  EXPECT_EQ(guest::Read32(r[1] + 8), 1u);
  EXPECT_THAT(Words(r[1], 20, 48), ElementsAre(255, 0, 15, 14, 8, 15, 0, 0));
  EXPECT_EQ(guest::Read32(r[1] + 56), Out(2));
  EXPECT_THAT(Words(r[1], 60, 84), ElementsAre(0, 7, 7, 7, 7, 0, 0));
  EXPECT_EQ(guest::Read8(r[1] + 88), 0);
  EXPECT_EQ(guest::Read32(r[1] + 92), 0u);
  EXPECT_THAT(Words(r[1], 96, 116), ElementsAre(0, 0, 0, RegisterSelector(0), 0, kSecond));

  // The first material's stage, with S1 folded in.
  EXPECT_EQ(guest::Read32(r[2]), 0u);
  EXPECT_EQ(guest::Read32(r[2] + 8), 0u);
  EXPECT_THAT(Words(r[2], 20, 48), ElementsAre(255, 0, 15, 14, 8, 15, 0, 0));
  EXPECT_EQ(guest::Read32(r[2] + 56), Out(3));
  EXPECT_THAT(Words(r[2], 60, 84), ElementsAre(0, 7, 6, 4, 7, 0, 0));
  EXPECT_EQ(guest::Read32(r[2] + 92), Out(3));
  EXPECT_THAT(Words(r[2], 96, 116),
              ElementsAre(0, 0, 0, RegisterSelector(1), AlphaSelector(1, 3), kFirst));

  EXPECT_THAT(Nodes(), ElementsAre(c4, c2, c1));
  EXPECT_EQ(ConstNode{c4}.reg(), 0);
  EXPECT_EQ(ConstNode{c1}.reg(), 1);
  EXPECT_EQ(ConstNode{c2}.reg(), 1);
  EXPECT_EQ(ConstNode{c2}.component(), 3);
  for (uint32_t k : {c1, c2, c4}) EXPECT_EQ(ConstNode{k}.uses(), 1);
  (void)first;
  (void)second;
}

TEST_F(GoldenTest, MaterialWithACombinerBlock) {
  // A model from S1 (Y = 1, alpha mode 0x2000) and one material in pass 1
  // whose combiner block builds both halves: colour operation 5 of (1, C0),
  // the texture, (6, S16) and a pass stage of (1, C1); alpha operation 5 of
  // (6, S17), (5, texture), (6, S16) and zero. The material's own stage is
  // colour mode 0x10000 and alpha mode 0x100000 over S1 and the block stage.
  constexpr uint32_t kBlock = kMaterial + 168;
  const uint32_t s1 = S1();
  const uint32_t n = Stage();
  const uint32_t c0 = Const(kBlock + 16, 1, 0);
  const uint32_t s16 = Const(kBlock + 16, 6, 0);
  const uint32_t s17 = Const(kBlock + 17, 6, 0);
  const uint32_t c1b = Const(kBlock + 20, 1, 0);
  const uint32_t n1 = Stage();
  Bind(n1, kMaterial, 255);
  const uint32_t x = Stage();
  Bind(x, 0, 255);
  Standard(x, true);
  Colour(x, {Z, 0, Z, 0, Z, 0, 1, c1b});
  ColourOp(n1, 5, 0, 0, 1);
  Colour(n1, {1, c0, 1, T, 6, s16, 1, x});
  AlphaOp(n1, 5, 0, 0, 1);
  Alpha(n1, {6, s17, 5, T, 6, s16, Z, 0});
  Bind(n, kMaterial, 255);
  Standard(n, true);
  Colour(n, {1, s1, 1, n1, 5, n1, Z, 0});
  Standard(n, false);
  Alpha(n, {5, s1, 5, n1, 5, n1, Z, 0});
  const uint32_t c1 = C1(), c2 = C2();

  ASSERT_EQ(Compile(n), 2u);
  const std::vector<uint32_t> r = Records();
  ASSERT_EQ(r.size(), 2u);
  // The material's stage: S1 folded into A, no texture operand left, so it
  // lost its bound object; it reads the block stage's colour and alpha.
  EXPECT_THAT(Words(r[0], 4, 48), ElementsAre(1, 1, 255, 255, 255, 0, 14, ColourReadCode(3),
                                              AlphaReadCode(3), 15, 0, 0));
  EXPECT_EQ(guest::Read32(r[0] + 56), Out(3));
  EXPECT_THAT(Words(r[0], 60, 84),
              ElementsAre(0, 6, AlphaOperandCode(3), AlphaOperandCode(3), 7, 0, 0));
  EXPECT_EQ(guest::Read32(r[0] + 92), Out(3));
  EXPECT_THAT(Words(r[0], 96, 116),
              ElementsAre(0, 0, 0, RegisterSelector(0), AlphaSelector(1, 3), 0));
  // The block stage: C0 through the colour selector; S16 and C1 cannot share
  // it and go to temporary 4 (S16 in its alpha byte, which the alpha half
  // then reads as a register); S17 through the alpha selector.
  EXPECT_EQ(guest::Read32(r[1] + 8), 0u);
  EXPECT_THAT(Words(r[1], 20, 48),
              ElementsAre(255, 5, 14, 8, ScalarTemporaryCode(4), ColourTemporaryCode(4), 0, 0));
  EXPECT_EQ(guest::Read8(r[1] + 52), 1);
  EXPECT_EQ(guest::Read32(r[1] + 56), Out(3));
  EXPECT_THAT(Words(r[1], 60, 84), ElementsAre(5, 6, 4, AlphaTemporaryCode(4), 7, 0, 0));
  EXPECT_EQ(guest::Read32(r[1] + 92), Out(3));
  EXPECT_THAT(Words(r[1], 96, 116),
              ElementsAre(0, 0, 0, RegisterSelector(1), AlphaSelector(2, 3), kMaterial));

  EXPECT_THAT(Nodes(), ElementsAre(c1b, s17, s16, c0, c2, c1));
  struct Place {
    uint32_t node;
    int reg, component, uses;
  };
  for (const Place& p : {Place{c1, 0, 0, 1}, Place{c2, 1, 3, 1}, Place{c0, 1, 0, 1},
                         Place{s16, 4, 3, 2}, Place{c1b, 4, 0, 1}, Place{s17, 2, 3, 1}}) {
    EXPECT_EQ(ConstNode{p.node}.reg(), p.reg);
    EXPECT_EQ(ConstNode{p.node}.component(), p.component);
    EXPECT_EQ(ConstNode{p.node}.uses(), p.uses);
  }
}

}  // namespace
