// The settings pause menu: the packed settings and their broadcast, the
// message-record bits, the reset item, its menu procedure and the
// description panel.
#include <algorithm>

#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "tests/game-pause/pause_fixture.h"

// Drives the settings pause menu frame by frame and checks what it leaves behind: broadcast words,
// the message record, game objects and drawn records. Settings are 16-bit values in the block that
// Install returns; the tests write them straight into it, then confirm an item or run a frame to
// make the menu act on them. Listener gathers non-zero messages in g_messages, which SetUp empties
// first. After a resume the menu has to be opened again before the next one.
GUEST_DECLARE(00055BE0);  // the settings menu procedure
GUEST_DECLARE(00054B60);  // the description panel
GUEST_DECLARE(00054D5D);  // an entry point of the panel

namespace {

using namespace pause_test;

std::vector<uint32_t> g_messages;
void Listener(X86Context& ctx, uint8_t*) {
  if (guest::Arg(ctx, 1) != 0) g_messages.push_back(guest::Arg(ctx, 1));
  ctx.eax = 0;
  guest::Return(ctx);
}

class Settings : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    g_messages.clear();
    RegisterGuest(0x61000, Listener);
    CallCdecl(sub_0007BD30, {20, 0x61000, 16});
    // With one pad missing, the menu procedure turns selection 13 into 12, so 2 is set here for
    // the tests that need 13 to stay.
    g_missing_pads = 2;
    block_ = Install(3);
    Frame();
    Frame(0x10);
  }
  void Set(uint32_t offset, int16_t v) {
    guest::Write16(block_ + offset, static_cast<uint16_t>(v));
  }
  void ResumeOnItemOne() {
    guest::Write8(block_ + 7, 1);
    Frame(0x100);
  }
  uint32_t block_ = 0;
};

TEST_F(Settings, DefaultsPackToZeroWithArgumentSeventeen) {
  g_trace.clear();
  ResumeOnItemOne();
  EXPECT_EQ(guest::Read32(tasks::broadcast::kSecondArgument), 0u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 17u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 0u);
  EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), 0x8000u), 1);
  EXPECT_EQ(Matching("mode word").back(), "mode word 1");
}

TEST_F(Settings, PackedSettingsWord) {
  struct Case {
    uint32_t offset;
    int16_t value;
    uint32_t packed;
  };
  // Not every field packs as a plain shift. At +64 the value moves up 14 bits, so 3 gives 0xC000;
  // at +54 a 5 gives 5 x 0x80 = 0x280, but a 9 gives 10 x 0x80 = 0x500; at +58 a 2 sets two
  // separate bits, 0x10000 and 8.
  constexpr Case kCases[] = {{54, 9, 0x500},  {54, 5, 0x280}, {64, 1, 0x4000}, {64, 2, 0x8000},
                             {64, 3, 0xC000}, {48, 2, 0x3},   {56, 2, 0x30},   {58, 2, 0x10008},
                             {60, 1, 0x800},  {62, 1, 0x40},  {52, 1, 0x4}};
  for (const Case& c : kCases) {
    Set(c.offset, c.value);
    ResumeOnItemOne();
    EXPECT_EQ(guest::Read32(tasks::broadcast::kSecondArgument), c.packed)
        << c.offset << " = " << c.value;
    // Zeroed again so that the next case packs its own field alone; a leftover value would add its
    // bits to the word.
    Set(c.offset, 0);
    for (int i = 0; i < 11; ++i) Frame();
    Frame(0x10);
  }
  // One broadcast per resume.
  EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), 0x8000u), 11);
}

TEST_F(Settings, SelectionThirteenSetsModeThree) {
  Set(44, 13);
  g_trace.clear();
  ResumeOnItemOne();
  EXPECT_EQ(Matching("mode word").back(), "mode word 3");
  // 30 is 13 + 17, where 17 is what the untouched selection sends.
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 30u);
}

TEST_F(Settings, RecordBitsFollowTheSelectionEveryFrame) {
  const uint32_t record = Scratch();
  guest::Write32(0x9C1F44, record);
  struct Case {
    int16_t s, switch50;
    uint32_t before, after;
  };
  constexpr Case kCases[] = {{11, 0, 0, 0x800000},
                             {12, 1, 0x1000000, 0x1800000},
                             {12, 1, 0x800000, 0},
                             {0, 1, 0x800000, 0},
                             {3, 0, 0, 0x800000}};
  for (const Case& c : kCases) {
    Set(44, c.s);
    Set(50, c.switch50);
    // Bit 0 is set beforehand and expected afterwards, which shows that the update leaves it
    // alone. In the second and third cases, selection 12 with switch 1 ends with 0x800000 set if
    // 0x1000000 was set before, and cleared if it was not.
    guest::Write32(record, c.before | 1);
    Frame();
    EXPECT_EQ(guest::Read32(record), c.after | 1) << c.s;
  }
  // While the game runs too; a resume clears both and sets 0x400000 for +46 = 0.
  Set(44, 11);
  Set(50, 0);
  Set(46, 0);
  ResumeOnItemOne();
  EXPECT_EQ(guest::Read32(record), 0x400001u);
  Frame();
  EXPECT_EQ(guest::Read32(record), 0xC00001u);
}

TEST_F(Settings, ItemThirteenResetsAndRunsAgain) {
  Set(54, 7);
  guest::Write8(block_ + 7, 13);
  g_trace.clear();
  Frame(0x100);
  EXPECT_EQ(Matching("ramp").size(), 2u);
  // The confirm frame and ten more pass without message 1; the frame after them sends it, and the
  // reset leaves 1 in +46, not 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(), 15) << i;
  EXPECT_TRUE(std::find(g_messages.begin(), g_messages.end(), 1u) == g_messages.end());
  Frame();
  EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), 1u), 1);
  EXPECT_EQ(Half(block_ + 54), 0);
  EXPECT_EQ(Half(block_ + 46), 1);
  EXPECT_EQ(Half(kPauseState), 0);
  EXPECT_EQ(Frame(), 0);
}

using SettingsMenu = Settings;

TEST_F(SettingsMenu, ThirteenBecomesTwelveWithAtMostOnePadMissing) {
  Set(44, 13);
  g_missing_pads = 2;
  CallCdecl(sub_00055BE0, {block_, 511});
  EXPECT_EQ(Half(block_ + 44), 13);
  g_missing_pads = 1;
  CallCdecl(sub_00055BE0, {block_, 511});
  EXPECT_EQ(Half(block_ + 44), 12);
}

TEST_F(SettingsMenu, SelectionsSixToTenSkipItemsAndDimLines) {
  Set(44, 7);
  guest::Write8(block_ + 7, 2);
  Frame(0, 0x2, 0x2);  // down to item 3, which jumps to 10
  EXPECT_EQ(guest::Read8(block_ + 7), 10);
  Frame(0, 0x1, 0x1);  // up to item 9, which jumps to 2
  EXPECT_EQ(guest::Read8(block_ + 7), 2);
  const std::vector<std::string> ops = Ops();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "135 404040FF"), 6);
  Set(44, 5);
  Frame();
  const std::vector<std::string> plain = Ops();
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "135 404040FF"), 0);
}

TEST_F(SettingsMenu, ArrowsEnlargeForSixDrawsAfterAChange) {
  guest::Write8(block_ + 7, 4);  // +54
  int enlarged = 0;
  Frame(0, 0x8, 0x8);
  // Ops returns the last frame's records, so the first pass reads the frame of the change itself.
  // Eight passes outlast the six enlarged draws and would catch a seventh.
  for (int i = 0; i < 8; ++i) {
    const std::vector<std::string> ops = Ops();
    enlarged += static_cast<int>(std::count(ops.begin(), ops.end(), "132 36 18"));
    Frame();
  }
  EXPECT_EQ(Half(block_ + 54), 1);
  EXPECT_EQ(enlarged, 6);
}

TEST_F(SettingsMenu, TheSelectionTellsTheGameObject) {
  const uint32_t first = Scratch() + 0x100, second = Scratch() + 0x200;
  guest::Write32(0x9C1F48, 0);  // no object for port 0
  guest::Write32(0x9C1F4C, second);
  guest::Write32(second + 16, 5);
  guest::Write8(block_ + 7, 2);
  Frame(0, 0x8, 0x8);
  EXPECT_EQ(guest::Read32(second + 16), 18u);
  guest::Write32(0x9C1F48, first);
  guest::Write32(first + 16, 3);
  // The selection has gone from 0 to 1 to 2, so the object gets 17 + 2 = 19; now that port 0 has
  // an object, the second one is left at 18.
  Frame(0, 0x8, 0x8);
  EXPECT_EQ(guest::Read32(first + 16), 19u);
  EXPECT_EQ(guest::Read32(second + 16), 18u);
}

TEST_F(SettingsMenu, ThePanelIsAlwaysDrawn) {
  WriteString(0x143C68, "SELECTION ONE");
  WriteString(0x143CA0, "RESUME HELP");
  struct Case {
    uint8_t item;
    int32_t value;
    std::string text;
  };
  // Value 15 and items 0 and 16 have no text, yet the same nine records are expected, with empty
  // strings in the 157 and 129 records.
  for (const Case& c : {Case{1, 0, "RESUME HELP"}, Case{2, 1, "SELECTION ONE"}, Case{2, 15, ""},
                        Case{0, 0, ""}, Case{16, 0, ""}}) {
    guest::Write8(block_ + 7, c.item);
    ClearOutput();
    CallCdecl(sub_00054B60, {block_, static_cast<uint32_t>(c.value), 0});
    EXPECT_EQ(Ops(), (std::vector<std::string>{"154 32 360", "132 20 20",
                                               "156 0 0 348 160 640 92 0", "135 C0C0C0FF", "145 19",
                                               "157 " + c.text, "129 " + c.text, "144 -20", "155"}))
        << int{c.item} << " " << c.value;
  }
}

TEST_F(SettingsMenu, APanelEntryAppendsToTheTextAtEdi) {
  WriteString(0x143AB8, " AND");
  WriteString(0x143A7C, " MORE");
  const uint32_t text = Scratch() + 0x400;
  WriteString(text, "LESS");
  ClearOutput();
  CallCdecl(sub_00054D5D, {}, {.edi = text});
  const std::vector<std::string> ops = Ops();
  // Entry 5 is the 157 record, as in the full panel sequence, and the size check keeps that index
  // valid.
  ASSERT_GE(ops.size(), 6u);
  EXPECT_EQ(ops[5], "157 LESS AND MORE");
}

}  // namespace
