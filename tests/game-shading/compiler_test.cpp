// The stage compiler end to end: records, their order and stage slots, the
// absent parts, and what is left of the graph afterwards.
#include "tests/game-shading/shading_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(00020410)

namespace {

using namespace testing_shading;
using testing::ElementsAre;
using testing::ElementsAreArray;

class CompilerTest : public ShadingTest {
 protected:
  // A stage of operation 5 that reads `a` (code 1) through colour A, or the
  // texture input.
  uint32_t Worker(uint32_t a = 0) {
    const uint32_t s = Stage();
    ColourOp(s, kOpN);
    Colour(s, {1, a ? a : kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
    return s;
  }
  static uint32_t ColourOperands(uint32_t r, int i) { return guest::Read32(r + 28 + 4 * i); }
  static uint32_t AlphaOperands(uint32_t r, int i) { return guest::Read32(r + 64 + 4 * i); }
};

TEST_F(CompilerTest, RootOfConstantsIsOneRecord) {
  const uint32_t k = Const(0x1000, 1), scalar = Const(0x2000, kScalarKind);
  const uint32_t unused = Const(0x3000, 1);
  const uint32_t root = Stage();
  ColourOp(root, kOpL);
  AlphaOp(root, kOpLa);
  Colour(root, {0, k, 8, 0, 7, 0, 7, 0});
  Alpha(root, {7, 0, 7, 0, 7, 0, 0, scalar});
  ASSERT_EQ(Compile(root), 1u);
  const std::vector<uint32_t> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const uint32_t r = records[0];
  // Body L made the colour a pass of the constant, which went to a temporary.
  EXPECT_THAT(Words(r, 4, 48),
              ElementsAre(1, 0, 255, 255, 255, 0, 15, 15, 15, ColourTemporaryCode(4), 0, 0));
  EXPECT_EQ(guest::Read8(r + 52), 1);  // body L clamps a moved operand
  EXPECT_EQ(guest::Read32(r + 56), OutputCode(3));
  EXPECT_THAT(Words(r, 60, 84), ElementsAre(0, 7, 7, 7, AlphaTemporaryCode(4), 0, 0));
  EXPECT_EQ(guest::Read32(r + 92), OutputCode(3));
  EXPECT_THAT(Words(r, 96, 116), ElementsAre(0, 0, 0, 0, 0, 0));
  // No StageNode is left; the constants some stage reads stay.
  EXPECT_THAT(Nodes(), ElementsAre(scalar, k));
  EXPECT_EQ(ConstNode{k}.reg(), 4);
  EXPECT_EQ(ConstNode{scalar}.reg(), 4);
  EXPECT_EQ(ConstNode{scalar}.component(), 3);
  (void)unused;
}

TEST_F(CompilerTest, RecordsRunFromTheRootToTheFirstStageWithAbsentParts) {
  const uint32_t y = Worker();
  const uint32_t x = Worker(y);
  const uint32_t root = Worker(x);
  ASSERT_EQ(Compile(root), 3u);
  const std::vector<uint32_t> records = Records();
  ASSERT_EQ(records.size(), 3u);
  // Stage slots: the root's is that of position n - 1.
  EXPECT_EQ(guest::Read32(records[0] + 8), 2u);
  EXPECT_EQ(guest::Read32(records[1] + 8), 1u);
  EXPECT_EQ(guest::Read32(records[2] + 8), 0u);
  // No stage has an alpha part: the first to run passes register 7 on.
  EXPECT_THAT(Words(records[2], 60, 76), ElementsAre(0, 7, 7, 7, 7));
  EXPECT_THAT(Words(records[1], 60, 76), ElementsAre(0, 7, 7, 7, 0));
  EXPECT_THAT(Words(records[0], 60, 76), ElementsAre(0, 7, 7, 7, 0));
  // Each reads its input's register 3.
  EXPECT_EQ(ColourOperands(records[0], 0), ColourReadCode(3));
  EXPECT_EQ(ColourOperands(records[2], 0), 8u);  // the texture input
  EXPECT_EQ(guest::Read32(records[0] + 24), kOpN);
  EXPECT_TRUE(Nodes().empty());
}

TEST_F(CompilerTest, AbsentColourPartsAndAnUnreadColourUnderAlphaTen) {
  // a: alpha only; b: an unread colour half that alpha operation 10 keeps.
  const uint32_t a = Stage();
  AlphaOp(a, kOpQ);
  Alpha(a, {1, kTextureInput, 9, 0, 2, kTextureInput, 7, 0});
  const uint32_t b = Stage();
  ColourOp(b, kOpN);
  Colour(b, {1, kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
  AlphaOp(b, 10);
  Alpha(b, {2, a, 9, 0, 2, kTextureInput, 7, 0});
  const uint32_t root = Stage();
  ColourOp(root, kOpN);
  AlphaOp(root, kOpQ);
  Colour(root, {1, kTextureInput, 8, 0, 2, kTextureInput, 7, 0});
  Alpha(root, {2, b, 9, 0, 2, kTextureInput, 7, 0});
  guest::Write32(kOutputCodes + 4 * 255, 0x77);  // what the image holds past the table
  ASSERT_EQ(Compile(root), 3u);
  const std::vector<uint32_t> records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_THAT(Words(records[2], 24, 40), ElementsAre(0, 15, 15, 15, 15));
  EXPECT_EQ(guest::Read32(records[1] + 24), kOpN);
  EXPECT_EQ(guest::Read32(records[1] + 60), 10u);
  EXPECT_EQ(guest::Read32(records[0] + 60), kOpQ);
}

TEST_F(CompilerTest, PassThroughStageCostsOneRecord) {
  // Folding leaves ConstNode passes alone here, so the bypass removes it.
  WriteTable(kColourFoldBodies + 4 * 3, {0x22500, 0x22400});
  const uint32_t k = Const(0x1000, 1);
  const uint32_t pass = PassStage(0, k, 7, 0);
  const uint32_t root = Worker(pass);
  ASSERT_EQ(Compile(root), 1u);
  const uint32_t r = Records()[0];
  EXPECT_EQ(ColourOperands(r, 0), ColourTemporaryCode(4));
  EXPECT_EQ(guest::Read32(r + 8), 0u);
  EXPECT_THAT(Nodes(), ElementsAre(k));
}

TEST_F(CompilerTest, UnboundStageGetsNoneInTheBoundWords) {
  const uint32_t root = Worker();
  CallCdecl(sub_00020E80, {root, 0x5000, 2});
  Colour(root, {1, kTextureInput, 8, 0, 1, kConstantInput, 7, 0});
  ASSERT_EQ(Compile(root), 1u);
  const uint32_t r = Records()[0];
  EXPECT_EQ(guest::Read32(r + 116), 0x5000u);
  EXPECT_EQ(guest::Read32(r + 20), 2u);
  EXPECT_EQ(guest::Read32(r + 100), 0u);  // constant number 0
  EXPECT_EQ(guest::Read32(r + 104), 0u);  // texture number 0
}

TEST_F(CompilerTest, TooLargeAGraphCompilesToTheRootAlone) {
  uint32_t link = Worker();
  for (int i = 0; i < 39; ++i) link = Worker(link);
  ASSERT_EQ(Compile(link), 1u);
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_TRUE(Nodes().empty());
  const std::string log = harness::LogText();
  EXPECT_EQ(log.find("more than 32 stages"), log.rfind("more than 32 stages"));
  EXPECT_NE(log.find("more than 32 stages"), std::string::npos);
}

using CompilerDeathTest = CompilerTest;

TEST_F(CompilerDeathTest, ARecordTheAllocatorCannotGiveEndsInTheTrap) {
  const uint32_t root = Worker();
  // Records share the StageNodes' size class: use it up.
  while (CallCdecl(sub_000130E0, {kRecordBytes}) != 0) {
  }
  EXPECT_DEATH(Compile(root), "sub_00021970: no StageRecord");
}

}  // namespace
