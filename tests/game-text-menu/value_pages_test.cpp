// The value pages: when they open, what they edit and store back, how they
// close, and what one frame prints.
#include <gmock/gmock.h>

#include "game/maths/constants.h"
#include "tests/game-text-menu/text_menu_fixture.h"

namespace {

using namespace text_menu;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using text_menu_test::g_frames;
using text_menu_test::g_trace;
using text_menu_test::Pads;

class ValuePages : public text_menu_test::TextMenuTest {
 protected:
  void SetUp() override {
    TextMenuTest::SetUp();
    // Shown = raw x 1.0 x 100/256, rounded half away from zero.
    WriteFloats(0x140EB8, {1.0f});
    // 100/256 as an exact float. Raw 256 is shown as 100, and raw 300 as 117, from 117.1875.
    WriteFloats(0x141C84, {0.390625f});
    WriteFloats(maths::kHalf, {0.5f});
    WriteFloats(maths::kZero, {0.0f});
    WriteFloats(maths::kUnit, {0.25f});  // the float pages' step
    WriteString(0x141D54, "%d,%d,%d,%d,%d;");
    WriteString(0x141C68, "%d,%d;");
    WriteString(0x141E28, "A%d B%d;");
    WriteString(0x1420A0, "%g,%g,%g;");
    WriteTable(0x42F2C, {0x42A46, 0x42A83, 0x42A90, 0x42A9D});  // page 4: collect,
    WriteTable(0x42F3C, {0x42AEF, 0x42B30, 0x42B4E, 0x42B6C});  // list
    WriteTable(0x42F4C, {0x42CE8, 0x42E0D, 0x42E3F, 0x42E71});  // and edit bodies
    // Operand B is a register holding the character; the record the
    // command reads follows the operands.
    register_ = Take(4);
    guest::Write32(register_, actor_);
    // The resolver answers with the register's address, not the actor's, so a page that wrote to
    // its operand would destroy the pointer kept there.
    text_menu_test::g_operand_b = register_;
    record_ = Take(16);
    text_menu_test::g_operand_end = record_;
  }
  // Reads an inline word as signed. Field 0 is at offset 4, field 1 at 6, and so on up to field 4
  // at 12.
  int16_t At(uint32_t offset) const {
    return static_cast<int16_t>(guest::Read16(instruction_ + offset));
  }
  uint32_t register_ = 0, record_ = 0;
};

// One step of the selected field: the direction comes from the repeat word, and the modifier must
// be held in the same frame.
constexpr Pads kRaise{.repeat = kRight, .held = kModifier};
constexpr Pads kLower{.repeat = kLeft, .held = kModifier};

// Whether a page opened is read from its collect line, which needs no frames. Page 2 wants its own
// mode switch, the subject's port, and a +560 equal to the cached 5 unless it is followed. Page 5
// wants its switch and the port but opens with a changed +560.
TEST_F(ValuePages, OpenOnlyOnTheirSwitchPortAndPlus560) {
  Inline({7, 256, 300, -300, 0});
  WriteFloats(record_, {1.5f, -2.25f, 0.125f});
  guest::Write32(actor_ + kActor560, 5);
  guest::Write32(kCached560, 5);
  struct Case {
    const char* what;
    X86Function page;
    uint32_t mode, port, word560;
    bool opens;
  };
  const Case cases[] = {
      {"page 2", sub_000420E0, kValuePages | kCollect, 1, 5, true},
      {"page 2 switched off", sub_000420E0, kRecordPages | kCollect, 1, 5, false},
      {"page 2 other port", sub_000420E0, kValuePages | kCollect, 2, 5, false},
      {"page 2 +560 changed", sub_000420E0, kValuePages | kCollect, 1, 6, false},
      {"page 2 +560 followed", sub_000420E0, kValuePages | kFollow560, 1, 6, true},
      {"page 5", sub_00042F60, kRecordPages | kCollect, 1, 6, true},
      {"page 5 switched off", sub_00042F60, kValuePages | kCollect, 1, 5, false},
      {"page 5 other port", sub_00042F60, kRecordPages | kCollect, 0, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteString(buffer_, "");
    guest::Write32(kMode, c.mode);
    guest::Write32(actor_ + kActorPort, c.port);
    guest::Write32(actor_ + kActor560, c.word560);
    // Set again for each case, since the case that follows +560 changes the cached word.
    guest::Write32(kCached560, 5);
    Page(c.page);
    EXPECT_EQ(!Collected().empty(), c.opens) << Collected();
  }
  guest::Write32(actor_ + kActorPort, 1);
  guest::Write32(kMode, kValuePages | kCollect);
  Page(sub_000420E0);
  // The first field is shown as it is and the others are scaled: 256 gives 100, and 300 gives 117.
  EXPECT_EQ(Collected(), "7,100,117,-117,0;") << "through the real sprintf";
  // Writing the mode drops the armed bit, so this page arms afresh and its line replaces the text
  // of page 2 instead of following it.
  guest::Write32(kMode, kRecordPages | kCollect);
  Page(sub_00042F60);
  EXPECT_EQ(Collected(), "1.5,-2.25,0.125;") << "floats as doubles";
  guest::Write32(bank_ + kBankActor, 0);
  WriteString(buffer_, "");
  Page(sub_000420E0);
  EXPECT_EQ(Collected(), "") << "no actor";
}

// Closing stores every field back as shown x 256 / 100, changed or not. That loses a little: raw
// -300 is shown as -117 and comes back as -299. The edit mark is set when a value was changed and
// cleared by a restore.
TEST_F(ValuePages, PageTwoWrapsItsFieldsAndStoresScaledValuesBack) {
  Inline({7, 300, 256, -300, 0});
  Armed(kValuePages);
  // Left from field 0 selects field 4, right from 4 selects 0 again; then
  // raise field 1 (shown 117) and restore.
  Script({{.pressed = kLeft}, kRaise, {.pressed = kRight}, {.pressed = kRight}, kRaise});
  Page(sub_000420E0);
  EXPECT_EQ(At(12), 1 * 256 / 100) << "field 4 raised from 0 to 1";
  // 118 x 256 / 100 is 302.08, stored as 302.
  EXPECT_EQ(At(6), 118 * 256 / 100) << "field 1 raised from 117 to 118";
  EXPECT_EQ(At(4), 7);
  EXPECT_EQ(At(10), -117 * 256 / 100) << "stored back, truncated toward zero: -299";
  EXPECT_EQ(guest::Read8(kEditMarks) & 1, 1);

  Script({{.pressed = kRestore}});
  // Closing left the after-close delay behind. It is cleared so that the first scripted press
  // counts at once.
  guest::Write32(kDelay, 0);
  Page(sub_000420E0);  // the start values are now what the last page stored
  EXPECT_EQ(At(6), 302);

  Inline({7, 300, 256, -300, 0});
  // Empties the list so that the instruction is inserted as a new key, with its mark clear.
  guest::Write32(kVisitedCount, 0);
  guest::Write32(kDelay, 0);
  Script({{.pressed = kRight}, kRaise, {.pressed = kRestore}});
  Page(sub_000420E0);
  EXPECT_EQ(At(6), 299) << "the stored-back start value, not the raw 300";
  EXPECT_EQ(guest::Read8(kEditMarks) & 1, 0);
}

// Script loads the first press at once and each frame loads the next. The presses seen with the
// delay at 3, 2 and 1 are ignored, and the fourth, seen at 0, closes the page without another
// frame. Closing then sets a new delay for the next page.
TEST_F(ValuePages, TheCloseButtonWaitsOutTheDelay) {
  Inline({1, 2});
  Armed(kValuePages);
  guest::Write32(kDelay, 3);
  Script({{.pressed = kClose}, {.pressed = kClose}, {.pressed = kClose}, {.pressed = kClose}});
  Page(sub_00041D60);
  EXPECT_EQ(g_frames, 3) << "three frames while the delay counts down";
  EXPECT_EQ(guest::Read32(kDelay), kDelayAfterClose);
}

TEST_F(ValuePages, ListModeNeverOpensAPage) {
  Inline({1, 2});
  guest::Write32(kVisited, instruction_);
  guest::Write32(kVisitedCount, 1);
  // Runs once with the instruction listed and once with an empty list, since the lookup answers
  // differently but neither answer may open the page.
  for (const uint32_t key_listed : {1u, 0u}) {
    guest::Write32(kVisitedCount, key_listed);
    Armed(kValuePages | kListMode);
    Page(sub_00041D60);
    EXPECT_EQ(g_frames, 0);
    EXPECT_EQ(guest::Read32(kVisitedCount), key_listed) << "nothing inserted";
    EXPECT_THAT(g_trace, ElementsAre());
  }
}

// With equal start values the two fields act as one: a plain right steps both, so two frames take
// 5, 5 to 7, 7.
TEST_F(ValuePages, PageFourWithEqualStartsEditsBothValues) {
  Inline({5, 5}, 0);
  Armed(kValuePages);
  Script({{.repeat = kRight}, {.repeat = kRight}});  // no modifier needed
  Page(sub_000429C0);
  EXPECT_EQ(At(4), 7);
  EXPECT_EQ(At(6), 7);

  // Different starts: the modifier is needed, and left/right toggles fields.
  Inline({5, 9}, 0);
  guest::Write32(kVisitedCount, 0);
  guest::Write32(kDelay, 0);
  // The first right lacks the modifier and changes nothing, the second selects field 1, and the
  // lowering takes it from 9 to 8.
  Script({{.repeat = kRight}, {.pressed = kRight}, kLower});
  Page(sub_000429C0);
  EXPECT_EQ(At(4), 5);
  EXPECT_EQ(At(6), 8);
}

// The page shows the stored value plus one: 10 as 11 and -1 as 0. Raised to 12, the first is
// stored as 11; lowered to -1, the second is stored as -2.
TEST_F(ValuePages, PageThreeShowsValuesOneUpAndStoresThemBack) {
  Inline({10, -1}, 0);
  guest::Write32(kMode, kValuePages | kCollect);
  Page(sub_00042640);
  EXPECT_EQ(Collected(), "A11 B0;");
  Armed(kValuePages);
  Script({kRaise, {.pressed = kRight}, kLower});
  Page(sub_00042640);
  EXPECT_EQ(At(4), 11);
  EXPECT_EQ(At(6), -2);
  // Kind 2 has no collect line: nothing is appended.
  Inline({10, -1}, 2);
  // Known text in the buffer shows both an unwanted append and an unwanted restart.
  WriteString(buffer_, "kept");
  Armed(kValuePages | kCollect);
  Page(sub_00042640);
  EXPECT_EQ(Collected(), "kept");
}

// Each step is the 0.25 written in SetUp. Field 0 goes from 1.0 to 1.25, and two lowerings take
// field 2 from 3.0 to 2.5. All are exact in a float, so plain equality holds.
TEST_F(ValuePages, PageFiveStepsFloatsByTheImageStep) {
  WriteFloats(record_, {1.0f, 2.0f, 3.0f});
  Armed(kRecordPages);
  Script({kRaise, {.pressed = kLeft}, kLower, kLower});
  Page(sub_00042F60);
  EXPECT_EQ(guest::ReadF32(record_), 1.25f);
  EXPECT_EQ(guest::ReadF32(record_ + 4), 2.0f);
  EXPECT_EQ(guest::ReadF32(record_ + 8), 2.5f) << "left from field 0 wraps to field 2";
  EXPECT_EQ(guest::Read32(kVisited), record_) << "the key is the record's address";
}

// The timings command names the character's register as operand B and its
// two values inline after it: the page steps those values, and the
// register keeps the character's address for the command and every later
// one of the thread.
TEST_F(ValuePages, PageNineEditsTheValuesAfterTheOperandNotTheOperand) {
  guest::Write16(record_, 30);
  guest::Write16(record_ + 2, 0xFFFF);
  Armed(kValuePages);
  // Two lowerings take the first value from 30 to 28; then right selects the second, which is
  // raised once.
  Script({kLower, kLower, {.pressed = kRight}, kRaise});
  Page(sub_00043D20);
  EXPECT_EQ(guest::Read32(register_), actor_);
  EXPECT_EQ(guest::Read16(record_), 28u);
  EXPECT_EQ(guest::Read16(record_ + 2), 0u) << "the second value, -1 raised by one";
  // The list key is the address of the edited values, as on page 5, not that of the instruction.
  EXPECT_EQ(guest::Read32(kVisited), record_);
}

TEST_F(ValuePages, OneFrameOfPageTwoPrintsTitleRowAndSeparators) {
  // The text list fake decides from the format's text whether to trace a value, so formats that
  // take one must be written before the page runs.
  WriteString(0x141CAC, "%d %d %d %d %d");
  WriteString(0x141BF8, "%d");
  Inline({7, 256, 0, 0, 0});
  Armed(kValuePages);
  // Right selects field 1 in the only frame that is printed, so the yellow comes just before the
  // 100. The close press after it prints no further row; the last three calls put back the cursor,
  // the scales of 12 and white.
  Script({{.pressed = kRight}});
  Page(sub_000420E0);
  EXPECT_THAT(g_trace, ElementsAreArray(std::vector<std::string>{"cursor 16,96,0",
                                                                 "scale 9,12",
                                                                 "white",
                                                                 "print 141CAC 7",
                                                                 "print 141C98",
                                                                 "white",
                                                                 "print 141BF8 7",
                                                                 "white",
                                                                 "print 141C88",
                                                                 "yellow",
                                                                 "print 141BF8 100",
                                                                 "white",
                                                                 "print 141C90",
                                                                 "white",
                                                                 "print 141BF8 0",
                                                                 "white",
                                                                 "print 141C90",
                                                                 "white",
                                                                 "print 141BF8 0",
                                                                 "white",
                                                                 "print 141C90",
                                                                 "white",
                                                                 "print 141BF8 0",
                                                                 "white",
                                                                 "print 141BF4",
                                                                 "cursor 0,0,1",
                                                                 "scale 12,12",
                                                                 "white"}));
}

TEST_F(ValuePages, PageTenWithoutAnOpponentLabelsItAsStanding) {
  WriteString(0x1423B0, "STAND");
  WriteString(0x141610, "OTHER");
  WriteString(0x142350, "os %s;");
  WriteString(0x142360, "ob %s;");
  WriteString(0x142390, "ms %s;");
  WriteString(0x1423A0, "mb %s;");
  WriteTable(0x443F8, {0x44129, 0x44187, 0x441E5, 0x44243, 0x442A1, 0x442AD, 0x442B9});
  guest::Write8(actor_ + kActorSubState, 0x31);
  // Not armed yet, so this page arms itself and its line starts the text.
  guest::Write32(kMode, kValuePages | kCollect);
  Inline({}, 2);
  Page(sub_00044040);
  EXPECT_EQ(Collected(), "os STAND;");
  // Already armed with no delay, so the next line is added after the first instead of replacing
  // it.
  Armed(kValuePages | kCollect);
  Inline({}, 0);
  Page(sub_00044040);
  EXPECT_EQ(Collected(), "os STAND;mb OTHER;");
}

}  // namespace

GUEST_DECLARE(00041E58);  // page 1 from its list insert on

namespace {

// Enters a page in the middle, as a jump from its head would, so the test has to build by hand the
// stack frame that the head normally sets up.
TEST_F(ValuePages, ASecondEntryRunsTheRestOfItsPageInThePagesFrame) {
  Inline({4, 256});
  Armed(kValuePages | kListMode);  // the head would stop here; the rest does not look up
  Script({kRaise});
  // The page's frame: its arguments, its return address, the caller's ebp,
  // then room for its locals.
  const uint32_t esp = ctx().esp;
  // Pushed from the last argument to the first, then the return address and the saved ebp, so that
  // ebp points at the saved value as in a normal frame.
  for (uint32_t arg : {instruction_, bank_, environment_, guest::kReturnMarker, 0x1234u})
    guest::Push(ctx(), arg);
  ctx().ebp = ctx().esp;
  ctx().esp -= 64;
  // Called directly, because CallCdecl would build a frame of its own.
  sub_00041E58(ctx(), nullptr);
  // Five words, 20 bytes, were pushed. The return takes off the saved ebp and the return address,
  // 8 bytes, which leaves the 12 bytes of arguments.
  EXPECT_EQ(ctx().esp, esp - 12) << "returned to the page's caller, arguments left to it";
  EXPECT_EQ(ctx().ebp, 0x1234u);
  // Does the caller's part by dropping the three arguments, so the stack ends where it began.
  ctx().esp = esp;
  EXPECT_EQ(guest::Read32(kVisited), instruction_);
  EXPECT_EQ(At(4), 5) << "field 0 raised";
  EXPECT_EQ(guest::Read32(kDelay), kDelayAfterClose);
}

}  // namespace
