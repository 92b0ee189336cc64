/*
 * Tests the routine that moves an option's value one step up or down, including wrapping,
 * clamping, passing over locked values and side effects such as sounds, vibration and redraws. A
 * test builds a screen with its page and cursor row, sets the value's 16-bit work word, calls Step
 * and compares the word, the shown text and the recorded calls. Page and row pick the code to run
 * through jump tables in guest memory, which the fixture fills and some tests overwrite. Rows that
 * belong to a port are reached by calling the routine with a menu and port instead of a screen.
 */
#include <functional>
#include <string>

#include "tests/game-frontend-option-pages/pages_fixture.h"

namespace pages_test {
namespace {

class StepperTest : public PagesTest {
 protected:
  static uint32_t TextOf(uint32_t record, uint32_t item) {
    return F(At(record, page::kRows + 4 * item), field::kText);
  }
};

TEST_F(StepperTest, PlainItemsWrapBothWaysAndShowTheirText) {
  struct Case {
    int16_t from;
    int32_t direction;
    int16_t to;
  };
  // General item 2 (0x9A6556) has the values 0..5.
  for (const Case c : {Case{5, 1, 0}, Case{0, -1, 5}, Case{2, 1, 3}, Case{3, -1, 2}}) {
    const uint32_t s = Screen(1, 2);
    SetWord16(work::kLevelPair, c.from);
    // Texts are found by item and value, 32 bytes per item and 4 per value: item 2 with value 3 is
    // at 0x955220 + 64 + 12. The marker contains the value, so a text taken from another slot
    // would show.
    guest::Write32(0x955220 + 32 * 2 + 4 * static_cast<uint32_t>(c.to), 0x700000 + c.to);
    EXPECT_EQ(Step(s, c.direction), 1u);
    EXPECT_EQ(Word16(work::kLevelPair), c.to) << c.from << " " << c.direction;
    EXPECT_EQ(TextOf(s, 2), 0x700000u + c.to);
  }
}

// Unlike plain items, volumes stop at 0 and 100. A step that cannot move still counts: 100 plus 1
// stays 100, yet the old value is saved, the text printed and the volume applied once.
TEST_F(StepperTest, VolumesClampRememberTheOldValueAndApply) {
  struct Case {
    uint32_t item, word, previous;
    int16_t from;
    int32_t direction;
    int16_t to;
    uint32_t buffer;
  };
  for (const Case c : {Case{1, work::kVolumeA, kPreviousVolumeA, 100, 1, 100, 0x9563C0},
                       Case{2, work::kVolumeB, kPreviousVolumeB, 0, -1, 0, 0x9572C0},
                       Case{1, work::kVolumeA, kPreviousVolumeA, 41, -1, 40, 0x9563C0}}) {
    // Each case expects exactly one applied volume, so the calls of the case before must go.
    Recorded() = Calls{};
    const uint32_t s = Screen(3, c.item);
    SetWord16(c.word, c.from);
    // A value no volume can have, to prove that the step really writes the old one here.
    guest::Write32(c.previous, 0xDEAD);
    EXPECT_EQ(Step(s, c.direction), 1u);
    EXPECT_EQ(Word16(c.word), c.to);
    EXPECT_EQ(guest::Read32(c.previous), static_cast<uint32_t>(c.from));
    EXPECT_EQ(Text(c.buffer), "V" + std::to_string(c.to));
    EXPECT_EQ(TextOf(s, c.item), c.buffer);
    const auto& applied = c.item == 1 ? Recorded().volume_a : Recorded().volume_b;
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], c.to);
  }
}

// An answer of 0 means that the row has no editor. Pages beyond the ten table entries answer 1,
// and so does page 6, which has nothing to step.
TEST_F(StepperTest, ItemsWithoutAnEditorChangeNothingAndPagesAboveNineAnswerOne) {
  for (uint32_t item : {0u, 6u}) {
    const uint32_t s = Screen(1, item);
    SetWord16(work::kGeneral, 3);
    EXPECT_EQ(Step(s, 1), 0u) << item;
    EXPECT_EQ(Word16(work::kGeneral), 3);
    EXPECT_EQ(TextOf(s, item), 0u);
  }
  EXPECT_EQ(Step(Screen(10, 1), 1), 1u);
  EXPECT_EQ(Step(Screen(4, 3), 1), 0u);  // records page: only items 1 and 2
  EXPECT_EQ(Step(Screen(6, 1), 1), 1u);  // a page with nothing to step
}

TEST_F(StepperTest, VibrationStopsOnZeroPreviewsOnOneAndTheLiveOptionFollows) {
  for (uint32_t port : {0u, 3u}) {
    Seen() = PageCalls{};
    const uint32_t menu = PortMenu(10, 10);
    // PortMenu is given only two cursor rows, so the one for port 3 is written by hand.
    guest::Write32(menu + port_menu::kCursorRow + 4 * port, 10);
    const uint32_t word = work::Button(port, 0) + work::kVibration;
    SetWord16(word, 0);
    // A per-port step takes the menu in eax and the port in ecx, with no screen in edx. Going from
    // 0 to 1 starts a preview of 60; the second call goes from 1 back to 0 and stops the vibration
    // instead.
    EXPECT_EQ(CallCdecl(sub_00085770, {0, 1}, {.eax = menu, .ecx = port, .edx = 0}), 1u);
    EXPECT_EQ(Word16(word), 1);
    // The live option is a row of 16-bit words, one per port, that follows the edited word at
    // once.
    EXPECT_EQ(Word16(0x9BFB28 + 2 * port), 1);
    EXPECT_EQ(Seen().vibration_starts, (std::vector<std::vector<uint32_t>>{{port, 0, 60}}));
    EXPECT_EQ(CallCdecl(sub_00085770, {0, 1}, {.eax = menu, .ecx = port, .edx = 0}), 1u);
    EXPECT_EQ(Word16(word), 0);
    EXPECT_EQ(Word16(0x9BFB28 + 2 * port), 0);
    EXPECT_EQ(Seen().vibration_stops, (std::vector<std::vector<uint32_t>>{{port, 2}}));
    // The step went to this port's column: its element shows the text.
    EXPECT_EQ(F(At(menu, port_menu::kColumnBytes * port + 4 * 10), field::kText),
              guest::Read32(0x955320 + 32 * 10));
  }
}

// Values run from 0 to 7 here, so 7 plus 1 wraps to 0. Port 1's cursor is on row 3, and port 0's
// word has to stay untouched.
TEST_F(StepperTest, PerPortRowsEditTheirPortsWords) {
  Bounds(0x1461DC, 3, 0, 8);
  const uint32_t menu = PortMenu(2, 3);
  SetWord16(work::Button(1, 1), 7);
  EXPECT_EQ(CallCdecl(sub_00085770, {0, 1}, {.eax = menu, .ecx = 1, .edx = 0}), 1u);
  EXPECT_EQ(Word16(work::Button(1, 1)), 0);
  EXPECT_EQ(Word16(work::Button(0, 1)), 0);
}

TEST_F(StepperTest, ChangingTheSoundBankResetsItsNumberAndRewritesItsBound) {
  const uint32_t s = Screen(3, 4);
  guest::Write8(kUnlockedIds, 0x1F);
  SetWord16(work::kSoundBank, 4);
  SetWord16(work::kSoundPrinted, 9);
  // The bound for the new bank 5. The step must copy its 3 into the table that the number row
  // uses, which is read back below at 0x95E35E.
  Bounds(0x146240, 5, 0, 3);
  EXPECT_EQ(Step(s, 1), 1u);
  EXPECT_EQ(Word16(work::kSoundBank), 5);
  EXPECT_EQ(Word16(work::kSoundPrinted), 0);
  EXPECT_EQ(guest::Read16(0x95E35E), 3);
  EXPECT_EQ(Text(0x95AEC0), "#1");
  // Each item has 3840 bytes of text, 128 per value, so item 4 with value 5 lies 16000 bytes in.
  EXPECT_EQ(TextOf(s, 4), 0x9554C0u + 3840 * 4 + 128 * 5);
  // The number then ranges over the new bank's pair and prints value + 1.
  guest::Write32(s + page::kCursorRow, 5);
  // The number stood at 0 and has three values, so a step down wraps to 2, printed as 3.
  EXPECT_EQ(Step(s, -1), 1u);
  EXPECT_EQ(Word16(work::kSoundPrinted), 2);
  EXPECT_EQ(Text(0x95AEC0), "#3");
}

// The step keeps moving until it meets an unlocked value. With bit 12 alone, going up from 0
// passes 1 and stops at 2; with none of bits 11 to 13 it travels all the way round to 0. Subject 4
// hangs on bit 3, which 0x17 lacks, so 3 goes to 5.
TEST_F(StepperTest, LockedValuesArePassedOver) {
  struct Case {
    const char* what;
    uint32_t page, item, word;
    std::function<void()> unlocks;
    int16_t from;
    int32_t direction;
    int16_t to;
  };
  const Case cases[] = {
      // Unlock bits 11..13 come from the 32-bit word.
      {"bit 12 only", 9, 8, 0x9A654C, [] { guest::Write32(kChoiceUnlocks, 0x1000); }, 0, 1, 2},
      {"none of 11..13", 9, 8, 0x9A654C, [] { guest::Write32(kChoiceUnlocks, 0xFF); }, 0, 1, 0},
      {"choice bit 4", 9, 3, 0x9A6542, [] { guest::Write32(kChoiceUnlocks, 0x10); }, 3, -1, 2},
      {"choice value 0 always", 9, 2, 0x9A6540, [] { guest::Write32(kChoiceUnlocks, 0); }, 0, -1,
       0},
      {"sound line bank bit", 3, 3, work::kSoundShown1, [] { guest::Write8(kBankUnlocks, 0); }, 2,
       1, 4},
      {"records subject skips 0", 4, 2, work::kSubject, [] { guest::Write8(kUnlockedIds, 0x1F); },
       1, -1, 17},
      {"records subject 4 locked", 4, 2, work::kSubject, [] { guest::Write8(kUnlockedIds, 0x17); },
       3, 1, 5},
      // Music: the unlock test refuses every track, so the value stays.
      {"music all locked", 8, 1, work::kPage8Value,
       [] {
         for (uint32_t i = 0; i < 20; ++i) guest::Write32(0x853DC + 4 * i, 0x853D6);
       },
       7, 1, 7},
      {"music next unlocked", 8, 1, work::kPage8Value,
       [] {
         guest::Write32(kItemUnlocks, 0x8);
         for (uint32_t i = 0; i < 20; ++i) guest::Write32(0x853DC + 4 * i, 0x853D6);
         // Only track 3 gets a body that tests its bit. From 7 the search passes 8 to 19, wraps,
         // refuses 0 to 2 and stops at 3.
         guest::Write32(0x853DC + 4 * 3, 0x85358);
       },
       7, 1, 3},
  };
  for (const Case& c : cases) {
    // Run again for each case because the music cases overwrite the unlock test's table.
    SetUp();
    c.unlocks();
    const uint32_t s = Screen(c.page, c.item);
    SetWord16(c.word, c.from);
    // The answer is 1 even if the search came back to the value it began with.
    EXPECT_EQ(Step(s, c.direction), 1u) << c.what;
    EXPECT_EQ(Word16(c.word), c.to) << c.what;
  }
}

// Stepping the view from 3 to 4 shows the subject row and stepping back hides it. Step's last
// argument is handed on to the redraw as its mode.
TEST_F(StepperTest, TheRecordsViewHidesTheSubjectBelowFourAndRedraws) {
  const uint32_t s = Screen(4, 1);
  const uint32_t subject = At(s, page::kRows + 8);
  SetWord16(work::kRecordsView, 3);
  EXPECT_EQ(Step(s, 1, 1), 1u);
  EXPECT_FALSE(Hidden(subject));
  EXPECT_EQ(Step(s, -1, 1), 1u);
  EXPECT_TRUE(Hidden(subject));
  EXPECT_EQ(Seen().redraws, (std::vector<std::vector<uint32_t>>{{s, 1}, {s, 1}}));
  // The view on 4 and 5 redraws for a new subject.
  guest::Write8(kUnlockedIds, 0x1F);
  guest::Write32(s + page::kCursorRow, 2);
  SetWord16(work::kRecordsView, 4);
  SetWord16(work::kSubject, 1);
  EXPECT_EQ(Step(s, 1, 0), 1u);
  SetWord16(work::kRecordsView, 5);
  EXPECT_EQ(Step(s, 1, 1), 1u);
  // The first number is the subject after the step, 2 and then 3. View 4 and view 5 go to
  // different routines, which is why the lists differ in length; both end with the argument given
  // to Step.
  EXPECT_EQ(Seen().subjects, (std::vector<std::vector<uint32_t>>{{2, s, 2, 0}, {3, s, 1}}));
}

TEST_F(StepperTest, TheUnlockSwitchRecoloursTheRows) {
  const uint32_t s = Screen(9, 1);
  // With all fourteen bits set no row is locked, so the dim colour below comes from the switch
  // being off.
  guest::Write32(kChoiceUnlocks, 0x3FFF);
  SetWord16(work::kOptionSwitch, 1);
  EXPECT_EQ(Step(s, -1), 1u);
  EXPECT_EQ(Word16(work::kOptionSwitch), 0);
  for (uint32_t r = 2; r <= 8; ++r)
    EXPECT_EQ(F(At(s, page::kRows + 4 * r), field::kColour), 0x202020FFu);
}

// With everything unlocked a search must move by exactly one, from 1 to 2 on each of these pages.
TEST_F(StepperTest, TheRecordsMusicAndUnlockValueSearchesStep) {
  struct Case {
    uint32_t page, item, word;
  };
  guest::Write32(kChoiceUnlocks, 0x3FFF);
  guest::Write32(kItemUnlocks, ~0u);
  for (const Case c : {Case{4, 1, work::kRecordsView}, Case{8, 1, work::kPage8Value},
                       Case{9, 2, 0x9A6540}, Case{9, 3, 0x9A6542}}) {
    const uint32_t s = Screen(c.page, c.item);
    SetWord16(c.word, 1);
    EXPECT_EQ(CallCdecl(sub_00085770, {0, 1}, {.edx = s}), 1u);
    EXPECT_EQ(Word16(c.word), 2) << c.page;
  }
}

// Adds the direction to 0x700, which shows that a body reached this way still sees the stepper's
// own arguments: 1 gives 0x701 and -1 gives 0x6FF.
void ForeignBody(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x700 + guest::Arg(ctx, 1);
  guest::Return(ctx);
}

TEST_F(StepperTest, EntriesNamingNoBodyRunThroughTheIndirectCall) {
  RegisterGuest(0x2F000, ForeignBody);
  // The page table is indexed by the page itself, so entry 7 serves page 7. The item table further
  // down starts at item 1, which puts item 3 at index 2.
  guest::Write32(0x86474 + 4 * 7, 0x2F000);
  EXPECT_EQ(Step(Screen(7, 1), 1), 0x701u);
  guest::Write32(0x8649C + 4 * 2, 0x2F000);  // general item 3
  SetWord16(work::kGeneral54, 1);
  EXPECT_EQ(Step(Screen(1, 3), -1), 0x6FFu);
  // The value is unchanged, so the usual editor for this item did not run as well.
  EXPECT_EQ(Word16(work::kGeneral54), 1);
}

}  // namespace
}  // namespace pages_test
