// The motion page: the restart and pause buttons, the switch items and the
// speed, with and without a motion player.
#include "tests/game-mode-nine/page_fixture.h"

namespace mode_nine_test {
namespace {

class MotionPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    inst_ = AddInstance(1);
    player_ = Alloc(256);
    GivePlayer(inst_, player_);
    WriteFloats(0x1488A4, {0.01f});
  }
  uint32_t Send(uint32_t message) { return PageTest::Send(sub_0008EFA0, message); }
  uint32_t Flags() { return guest::Read32(player_); }
  uint32_t inst_ = 0, player_ = 0;
};

TEST_F(MotionPage, RestartClearsThePauseBitAndSwitchItemsKeepIt) {
  guest::Write32(player_, 0x01 | 0x3C);
  SetField(state::kMotion, 12);
  Pads(0, 0, 0x10);
  Send(1);
  // Switches 1, 0, 0, 1: bits 8 and 0x10, and the restart bit.
  EXPECT_EQ(Flags(), 0x08u | 0x10u | 0x40u);
  EXPECT_THAT(Trace(), testing::ElementsAre("restart(" + Hex(player_) + ",C,0)"));

  Trace().clear();
  guest::Write32(player_, 0x01 | 0x3C);
  Pads(0x80000, 0, 0);  // the second switch steps to 1
  Send(3);
  EXPECT_EQ(Field(state::kSwitches + 2), 1);
  EXPECT_EQ(Flags(), 0x01u | 0x08u | 0x04u | 0x10u);
  EXPECT_THAT(Trace(), testing::ElementsAre("bind(" + Hex(player_) + ")"));
}

TEST_F(MotionPage, ThePauseButtonToggles) {
  Pads(0, 0, 0x20);
  Send(1);
  EXPECT_EQ(Flags(), 1u);
  Send(1);
  EXPECT_EQ(Flags(), 0u);
  Send(0x101);  // print messages leave the buttons alone
  EXPECT_EQ(Flags(), 0u);
}

TEST_F(MotionPage, SpeedIsScaledIntoThePlayer) {
  Pads(0x40000, 0, 0);
  Send(6);
  EXPECT_EQ(Field(state::kSpeed), 99);
  EXPECT_FLOAT_EQ(guest::ReadF32(player_ + 16), 0.99f);
}

// An instance another mode left live belongs to an entry of its own, whose
// data is no ViewerModel: its word +52 is no player, and nothing is
// written through it. The object scripts' model entries share the viewer
// models' id; their data is the instance itself, whose word +52 is its
// node count.
TEST_F(MotionPage, AnInstanceTheViewerDidNotLoadHasNoPlayer) {
  struct Case {
    const char* what;
    uint16_t id;
    bool data_is_the_instance;
  };
  for (const Case& c : {Case{"an entry of another id", 0x1234, false},
                        Case{"a script's model entry", kModelId, true}}) {
    SCOPED_TRACE(c.what);
    const uint32_t inst = AddInstance(2);
    const uint32_t e = Create(c.id, 30, 128);
    const uint32_t data = c.data_is_the_instance ? inst : Alloc(64);
    guest::Write32(data + model::kPlayer, 2);  // not an address
    guest::Write32(e + kEntryData, data);
    guest::Write32(inst + game::model::kInstanceOwnerEntry, e);
    SetField(state::kModel, static_cast<int16_t>(guest::Read16(game::model::kInstanceCount) - 1));
    SetField(state::kSwitches, 1);
    Pads(0x80000, 0, 0x30);
    Send(2);
    EXPECT_EQ(Field(state::kSwitches), 0);  // still stepped
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(guest::Read32(data + model::kPlayer), 2u);
  }
}

TEST_F(MotionPage, AModelWithoutPlayerIsSteppedAndPrintedOnly) {
  guest::Write32(inst_ + game::model::kInstanceOwnerEntry, 0);
  WriteString(0x148828, "SPEED %d");
  Pads(0x80000, 0, 0x10);
  Send(6);
  Send(257 + 5);
  EXPECT_EQ(Field(state::kSpeed), 101);
  EXPECT_THAT(Lines(), testing::ElementsAre("SPEED 101"));
  EXPECT_THAT(Trace(), testing::IsEmpty());
}

TEST_F(MotionPage, AModelIndexOutOfRangeIgnoresMessages) {
  SetField(state::kModel, 4);
  WriteString(0x148888, "MODEL %d");
  Pads(0x80000, 0, 0x10);
  EXPECT_EQ(Send(1), 0u);
  EXPECT_EQ(Send(256), 0u);
  EXPECT_EQ(Field(state::kModel), 4);
  EXPECT_EQ(Field(state::kMotion), 0);
  EXPECT_THAT(Lines(), testing::IsEmpty());
  EXPECT_THAT(Trace(), testing::IsEmpty());
}

TEST_F(MotionPage, PrintsEachFieldAndAnswersTheRest) {
  const uint32_t formats[] = {0x148878, 0x148868, 0x148858, 0x148848, 0x148838, 0x148828};
  for (const uint32_t f : formats) WriteString(f, "%d");
  for (uint32_t m = 257; m <= 262; ++m) Send(m);
  EXPECT_THAT(Lines(), testing::ElementsAre("0", "1", "0", "0", "1", "100"));
  EXPECT_EQ(Send(263), 0u);
  EXPECT_EQ(Send(511), 1u);
  EXPECT_EQ(Send(7), 1u);
}

}  // namespace
}  // namespace mode_nine_test
