// The diagnostic pause menu, its option pages and the game options page.
#include <algorithm>

#include "game/match_setup/setup_block.h"
#include "tests/game-pause/pause_fixture.h"

namespace {

using namespace pause_test;

constexpr uint32_t kStickDown = 0x20000;
constexpr uint32_t kRight = 0x8, kLeft = 0x4;

// Tests built on this class start with the menu already paused from port 0, so one that compares
// the trace has to clear what the set-up left in it.
class Diagnostic : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    constexpr const char* kLabels[] = {"RESUME", "DISPLAY", "GAME", "HEAP", "TASKS", "CLASSES"};
    // The labels lie eight bytes apart going down, from RESUME at 0x143520 to CLASSES at 0x143520
    // - 40 = 0x1434F8. Eight bytes hold seven characters and the terminator; a longer label would
    // run into its neighbour.
    for (uint32_t i = 0; i < 6; ++i) WriteString(0x143520 - 8 * i, kLabels[i]);
    WriteString(0x14352C, "PAUSE");
    block_ = Install(1);
    Frame();
    Port(0, 0x10);
    Frame(0x10);
  }
  // Picks an item with a pause press.
  void Choose(uint8_t item) {
    // Byte 7 of the block is the cursor. Setting it directly saves walking down the menu, and the
    // press below then acts on that item.
    guest::Write8(block_ + 7, item);
    Port(0, 0x10);
    Frame(0x10);
  }
  uint32_t block_ = 0;
};

TEST_F(Diagnostic, DrawsItsSixLabels) {
  Frame();
  const std::vector<std::string> lines = Lines();
  // The title and two lines per item make 1 + 2 * 6 = 13. Label i is at 2 + 2 * i, so the last one
  // is at 2 + 2 * 5 = 12.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "PAUSE");
  EXPECT_EQ(lines[2], "RESUME");
  EXPECT_EQ(lines[12], "CLASSES");
}

TEST_F(Diagnostic, TheStepButtonRunsSingleFrames) {
  Port(0, 0, 0, 0x2000);
  // The answer 0 lets the game run for this frame, while the stored pause state stays 15, so the
  // following frame holds the game again.
  EXPECT_EQ(Frame(0, 0, 0x2000), 0);
  EXPECT_EQ(Half(kPauseState), 15);
  EXPECT_EQ(Frame(), 15);
}

TEST_F(Diagnostic, TheLeaveChordEndsOnTheNextFrame) {
  g_trace.clear();
  Port(0, 0x10, 0x2000);
  // The press frame still answers the paused word and plays sound 5; the -1 that ends the game
  // comes one frame later.
  EXPECT_EQ(Frame(0x10, 0x2000), 15);
  EXPECT_EQ(Sounds(), std::vector<uint32_t>{5});
  EXPECT_EQ(Frame(), -1);
}

TEST_F(Diagnostic, TheLeaveChordWaitsWhileAPageIsOpen) {
  Choose(2);
  EXPECT_EQ(guest::Read8(block_ + 2), 248);
  Port(0, 0x10, 0x2000);
  Frame(0x10, 0x2000);  // the page ends itself on this press
  // Leaving would have cleared the handler word, so the chord reached the open page and not the
  // frozen menu under it.
  EXPECT_EQ(guest::Read32(kHandler), 0x585B0u);
  EXPECT_NE(Frame(), -1);
}

TEST_F(Diagnostic, WalkItemsUnfreezeAtOncePagesWhenTheyEnd) {
  struct Case {
    uint8_t item;
    const char* call;
  };
  for (const Case& c : {Case{4, ""}, Case{5, "task walk"}, Case{6, "class walk 0 1 1"}}) {
    g_trace.clear();
    Choose(c.item);
    EXPECT_EQ(guest::Read8(block_ + 2), 0) << int{c.item};
    // Item 4 has no recorded call to look for. Its empty string must be skipped because Matching
    // with an empty prefix returns the whole trace.
    if (*c.call) {
      EXPECT_EQ(Matching(c.call).size(), 1u) << int{c.item};
    }
  }
  const uint32_t events = guest::Read32(0x9BFB94);
  for (uint8_t item : {2, 3}) {
    Choose(item);
    EXPECT_EQ(guest::Read8(block_ + 2), 248);
    Frame();
    EXPECT_EQ(guest::Read8(block_ + 2), 248);
    Frame(0x10);  // the page's own pause press
    Frame();      // its end block
    EXPECT_EQ(guest::Read8(block_ + 2), 0) << int{item};
  }
  // The word was read after the walk items had run, so the rise of 2 belongs to the two page
  // visits alone.
  EXPECT_EQ(guest::Read32(0x9BFB94), events + 2);
}

class Pages : public Diagnostic {
 protected:
  // Opens the page of `item`; its data once its menu has run.
  uint32_t Open(uint8_t item) {
    // Choosing opens the page, and the extra frame lets its menu procedure run, at which point the
    // fixture's spy stores the page address in g_page.
    Choose(item);
    Frame();
    return g_page;
  }
  // A frame on the page with its cursor on `item`.
  void On(uint32_t page, uint8_t item, uint32_t held, uint32_t repeat) {
    guest::Write8(page + 7, item);
    Frame(0, held, repeat);
  }
};

TEST_F(Pages, DisplayEditsAreWrittenOnTheirFrame) {
  // Entry 1 gets its own value because the fixture fills this table with one address. One step
  // right takes item 1 from 0 to 1, so the block presented must be the one from this entry.
  guest::Write32(0x14D4E4 + 4, 0x1234);
  const uint32_t page = Open(2);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(guest::Read32(page + 12), block_);
  On(page, 1, 0, kRight);
  EXPECT_EQ(guest::Read32(0x9BFAA0), 1u);
  EXPECT_EQ(Matching("present block").back(), "present block 1234");
  On(page, 3, 0, kRight);
  EXPECT_EQ(guest::Read32(0x9BFAA8), 1u);
  EXPECT_EQ(guest::Read32(0x9C3BA4), 1u);
  On(page, 4, 0, kRight);
  EXPECT_EQ(guest::Read32(0x9BFAD4), 1u);
  // A held direction stops every edit, even with a repeat.
  On(page, 2, kLeft, kRight);
  // Neither the live word nor the page's own copy may move.
  EXPECT_EQ(guest::Read32(0x9BFAA4), 0u);
  EXPECT_EQ(Half(page + 38), 0);
  // Leaving writes nothing more.
  guest::Write32(0x9BFAA0, 7);
  // A page that wrote its edited 1 back on leaving would replace the 7.
  Frame(0x10);
  Frame();
  EXPECT_EQ(guest::Read32(0x9BFAA0), 7u);
}

TEST_F(Pages, TheCounterWrapsAndIsNeverWritten) {
  const uint32_t page = Open(2);
  guest::Write16(page + 42, 255);
  std::vector<uint8_t> before(0x100);
  // Taken after the counter is seeded, so the comparison covers just the two wrapping steps.
  guest::ReadBytes(match_setup::kOptionsA, before.data(), before.size());
  On(page, 6, 0, kRight);
  EXPECT_EQ(Half(page + 42), 0);
  On(page, 6, 0, kLeft);
  EXPECT_EQ(Half(page + 42), 255);
  std::vector<uint8_t> after(0x100);
  guest::ReadBytes(match_setup::kOptionsA, after.data(), after.size());
  EXPECT_EQ(before, after);
}

TEST_F(Pages, GameOptionsFollowTheChosenPort) {
  for (uint32_t p = 0; p < 4; ++p) {
    // Distinct numbers tell the ports and the three words apart: port 0 holds 0, 10 and 4, port 1
    // holds 1, 11 and 5.
    guest::Write16(match_setup::kOptionsAPortVisibility + 2 * p, static_cast<uint16_t>(p));
    guest::Write16(match_setup::kOptionsAPortPages + 2 * p, static_cast<uint16_t>(10 + p));
    guest::Write16(match_setup::kOptionsAPortViews + 2 * p, static_cast<uint16_t>(4 + p));
  }
  const uint32_t page = Open(3);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Half(page + 58), 10);
  On(page, 1, 0, kRight);  // port 1
  EXPECT_EQ(Half(page + 54), 1);
  EXPECT_EQ(Half(page + 56), 1);
  EXPECT_EQ(Half(page + 58), 11);
  EXPECT_EQ(Half(page + 60), 5);
  On(page, 2, 0, kRight);  // port 1's first word 1 -> 2, all three stored
  EXPECT_EQ(Half(match_setup::kOptionsAPortVisibility + 2), 2);
  EXPECT_EQ(Half(match_setup::kOptionsAPortPages + 2), 11);
  EXPECT_EQ(Half(match_setup::kOptionsAPortViews + 2), 5);
  // Port 0's word is still 0, which shows that the store is indexed by the chosen port.
  EXPECT_EQ(Half(match_setup::kOptionsAPortVisibility), 0);
}

TEST_F(Pages, ValueWordsEveryFrameSwitchesOnChange) {
  const uint32_t page = Open(3);
  guest::Write16(page + 36, 2);
  // The page's copy is 2 and the live word 9. A frame without input still turns the 9 into 2, so
  // no edit is needed for the write.
  guest::Write16(match_setup::kOptionsADrawOptions, 9);
  On(page, 5, 0, 0);
  EXPECT_EQ(Half(match_setup::kOptionsADrawOptions), 2);
  guest::Write16(page + 38, 6);
  On(page, 6, 0, 0);
  EXPECT_EQ(Half(match_setup::kOptionsAGroupViews), 6);
  // A switch left alone leaves its bit alone.
  guest::Write16(match_setup::kOptionsAFlags, 0x8);
  On(page, 7, 0, 0);
  EXPECT_EQ(guest::Read16(match_setup::kOptionsAFlags), 0x8);
  // Switches change even while a direction is held.
  On(page, 7, kRight, kRight);
  // Item 7 owns bit 0x4: added to the 0x8 already there it gives 0xC.
  EXPECT_EQ(guest::Read16(match_setup::kOptionsAFlags), 0xC);
}

TEST_F(Pages, TheLightSwitchWalksOncePerChange) {
  const uint32_t page = Open(3);
  g_trace.clear();
  On(page, 11, kRight, kRight);
  // An idle frame between the two changes; a walk made here would show up as an extra entry in one
  // of the lists below.
  On(page, 11, 0, 0);
  On(page, 11, kRight, kRight);
  EXPECT_EQ(Matching("clearing walk"), std::vector<std::string>{"clearing walk 0"});
  EXPECT_EQ(Matching("setting walk"), std::vector<std::string>{"setting walk 0"});
  EXPECT_EQ(guest::Read16(match_setup::kOptionsAFlags) & 0x80, 0);
}

TEST_F(Pages, GameOptionLinesNameTheirValues) {
  WriteString(0x1436D0, "PORT %d");
  WriteString(0x143690, "LEVEL");
  WriteString(0x142FB0, "FIRST");
  WriteString(0x143688, "SECOND");
  const uint32_t page = Open(3);
  guest::Write16(page + 58, 1);
  guest::Write16(match_setup::kOptionsAPortPages, 1);
  Frame();
  std::vector<std::string> lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PORT 0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SECOND"), lines.end());
  // Beyond its names the value shows the first name.
  guest::Write16(match_setup::kOptionsAPortPages, 15);
  Frame();
  lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FIRST"), lines.end());
}

}  // namespace
