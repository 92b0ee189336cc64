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

}  // namespace
