// The standard pause menu with its script screen and quit confirmation.
#include <algorithm>

#include "game/files/loader_flags.h"
#include "tests/game-pause/pause_fixture.h"

// Works through the standard pause menu by confirming items 2 and 3 and following the next frames.
// Byte +2 of the block tracks a sub-screen: 248 while it is up, 249 once it has ended, then 1 a
// frame later in the confirmation test. After the confirmation closes, the page word holds the
// outcome: 1 for the second choice, 2 for a cancel, 0 for the first choice. Each step takes its
// own Frame call, so the number of frames between checks matters.
GUEST_DECLARE(00079FF0);  // GameHeapAlloc

namespace {

using namespace pause_test;

class Standard : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    block_ = Install(2);
    Frame();
    Frame(0x10);
  }
  // The trace is cleared just before the confirm, so what it holds afterwards comes from that
  // frame and later ones.
  void Choose(uint8_t item) {
    guest::Write8(block_ + 7, item);
    g_trace.clear();
    Frame(0x100);
  }
  uint32_t block_ = 0;
};

TEST_F(Standard, ConfirmingTheSecondChoiceUnfreezes) {
  Choose(3);
  EXPECT_EQ(guest::Read8(block_ + 2), 248);
  EXPECT_EQ(Sounds(), std::vector<uint32_t>{6});
  Frame(0x100);  // confirms the choice it starts on
  Frame();       // closes
  EXPECT_EQ(guest::Read32(kPageWord), 1u);
  EXPECT_EQ(guest::Read8(block_ + 2), 249);
  EXPECT_EQ(Frame(), 15);
  EXPECT_EQ(guest::Read8(block_ + 2), 1);
  EXPECT_TRUE(Matching("ramp").empty());
  EXPECT_EQ(guest::Read8(game::files::kLoaderFlags) & game::files::kLeftOrSkipped, 0);
}

TEST_F(Standard, CancelWinsOverAConfirm) {
  Choose(3);
  Frame(0x100 | 0x200);
  Frame();
  EXPECT_EQ(guest::Read32(kPageWord), 2u);
  EXPECT_EQ(Sounds().back(), 5u);
  Frame();
  EXPECT_TRUE(Matching("ramp").empty());
  EXPECT_EQ(guest::Read32(0x9A5438), 0u);
}

TEST_F(Standard, TheFirstChoiceFadesOutAndLeaves) {
  Choose(3);
  // The confirmation starts on its second choice, so one repeat of 0x4 is needed before the
  // confirm.
  Frame(0, 0, 0x4);  // to the first choice
  Frame(0x100);
  Frame();
  EXPECT_EQ(guest::Read8(game::files::kLoaderFlags) & game::files::kLeftOrSkipped,
            game::files::kLeftOrSkipped);
  EXPECT_EQ(guest::Read32(0x9A5438), 1u);
  EXPECT_EQ(guest::Read32(kPageWord), 0u);
  g_trace.clear();
  EXPECT_EQ(Frame(), 15);  // the display sequence
  EXPECT_EQ(g_trace,
            (std::vector<std::string>{"ramp 0 0 437F0000 41200000", "ramp 1 0 0 0", "record word 0",
                                      "record flags 0 0", "volume FFFFFFFF"}));
  // Together with the display-sequence frame above, twelve frames return 15; the thirteenth
  // returns -1 and the handler word is then 0.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Frame(), 15) << i;
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(guest::Read32(kHandler), 0u);
}

TEST_F(Standard, TheScriptScreenEndsTwentyFramesAfterItsSignal) {
  Choose(2);
  EXPECT_EQ(Matching("script screen"), std::vector<std::string>{"script screen 0"});
  Frame();
  guest::Write32(kPageWord, 1);
  // This frame takes in the signal. The next 20 still show 248, and the one after them turns the
  // byte to 249 and leaves the page word at 0.
  Frame();
  for (int i = 0; i < 20; ++i) {
    Frame();
    EXPECT_EQ(guest::Read8(block_ + 2), 248) << i;
  }
  Frame();
  EXPECT_EQ(guest::Read8(block_ + 2), 249);
  EXPECT_EQ(guest::Read32(kPageWord), 0u);
}

TEST_F(Standard, BoxAndItemPositions) {
  WriteString(0x143728, "RESUME");
  guest::Write8(block_ + 7, 2);
  Frame();
  const std::vector<std::string> ops = Ops();
  auto at = [&](const std::string& s) { return std::find(ops.begin(), ops.end(), s); };
  ASSERT_NE(at("139 284 96"), ops.end());
  // The 156 record must directly follow its position record, so the iterator moves on by one; the
  // check before it keeps that step from running past the end.
  const auto box = at("139 284 96") + 1;
  ASSERT_NE(box, ops.end());
  EXPECT_EQ(box->substr(0, 4), "156 ");
  EXPECT_NE(box->find(" 87 160 18 94 0"), std::string::npos) << *box;  // an empty heading
  // Label 1 plain, label 2 highlighted, label 3 plain, one line apart.
  for (const auto& [colour, y] :
       {std::pair{"135 A0A0A0FF", "139 204 118"}, std::pair{"135 FF8020FF", "139 204 136"},
        std::pair{"135 A0A0A0FF", "139 204 154"}}) {
    const auto it = at(y);
    ASSERT_NE(it, ops.end()) << y;
    EXPECT_EQ(*(it - 1), colour) << y;
  }
  EXPECT_NE(at("129 RESUME"), ops.end());
}

TEST_F(Standard, TheConfirmationBlinksItsChoice) {
  WriteString(0x1436FC, "QUIT?");
  WriteString(0x1436F4, "YES");
  WriteString(0x1436EC, "NO");
  Choose(3);
  std::vector<std::string> lit;
  for (int frame = 1; frame <= 8; ++frame) {
    Frame();
    const std::vector<std::string> ops = Ops();
    ASSERT_EQ(ops.size(), 13u);
    EXPECT_EQ(ops[0].substr(0, 4), "156 ");
    EXPECT_NE(ops[0].find(" 88 160 "), std::string::npos) << ops[0];
    EXPECT_EQ(std::vector<std::string>(ops.begin() + 1, ops.begin() + 6),
              (std::vector<std::string>{"145 2", "135 FFFFFFFF", "132 18 18", "139 293 96",
                                        "129 QUIT?"}));
    EXPECT_EQ(ops[7], "139 275 118");
    EXPECT_EQ(ops[8], "129 YES");
    EXPECT_EQ(ops[11], "129 NO");
    EXPECT_EQ(ops[12], "144 -3");
    EXPECT_EQ(ops[6], "135 A0A0A0FF");  // the first choice is not chosen
    // Entry 6 colours the first choice and entry 9 the second, so the blink is collected from
    // entry 9; the fixed count of 13 is what makes these indices valid.
    lit.push_back(ops[9]);
  }
  // The chosen second choice lights on frames 4..7 of every 8.
  EXPECT_EQ(lit, (std::vector<std::string>{"135 A0A0A0FF", "135 A0A0A0FF", "135 A0A0A0FF",
                                           "135 FF8020FF", "135 FF8020FF", "135 FF8020FF",
                                           "135 FF8020FF", "135 A0A0A0FF"}));
}

TEST_F(Standard, NoTaskForASubTaskUnfreezesTheMenu) {
  // Fill the heap so that no task can be made.
  for (uint32_t size : {0x10000u, 0x1000u, 0x100u, 0x20u})
    while (CallCdecl(sub_00079FF0, {0x9C1240, size}) != 0) {
    }
  Choose(2);
  // Requests of each size down to 0x20 bytes have failed by now, so the sub-task cannot be made.
  // The byte is then 0 and not the 248 of an open sub-screen.
  EXPECT_EQ(guest::Read8(block_ + 2), 0);
  EXPECT_NE(harness::LogText().find("no task for a sub-task"), std::string::npos);
}

}  // namespace
