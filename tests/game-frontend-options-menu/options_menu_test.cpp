// The options menu step, reached through the dispatcher as the script does:
// cursor, choosing with its 24-frame delay, the pages its entries open and
// leaving with or without saving.
#include "game/frontend/options/option_pages.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

// Tests the options menu step through the dispatcher's frame, and its opening and change check by
// direct calls. A cancel or confirm sets the chosen flag (2) and a delay of 24 frames; when that
// has run out, the next frame acts on the cursor's entry. Entries 1 to 5 switch the sub-state, and
// entry 6 leaves with an answer of 0, running the save-data flow first if it is needed. Most tests
// write the chosen flag and cursor themselves to skip the delay, and the recorders show which
// sounds, broadcasts and saves followed.
GUEST_DECLARE(00083F20);
GUEST_DECLARE(0007F1D0);

namespace menu_test {
namespace {

constexpr uint32_t kSaveOnLeaveB = 0x9BFAFC, kDirty = 0x9C1FC0, kDialogFlags = 0x9A7650;
constexpr uint32_t kUiPage = 0x9BFB9C;

class OptionsMenuTest : public MenuTest {
 protected:
  static uint32_t Entry(uint32_t record, uint32_t i) { return At(record, page::kMenuRows + 4 * i); }
  // The chosen flag is set and the delay has run out.
  static void Chosen(uint32_t record, uint32_t cursor) {
    // The countdown is not touched here, so a test that opened the menu first has to clear it
    // before its frame can act on the choice.
    guest::Write32(record + page::kCursorRow, cursor);
    guest::Write32(record + page::kFlags, 2);
  }
};

TEST_F(OptionsMenuTest, OpeningTakesTheSnapshotSoNothingDiffersAtOnce) {
  const uint32_t s = OptionsScreen();
  EXPECT_EQ(CallCdecl(sub_00083F20, {0}, {.eax = s}), 0u);
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 0u);
  // Opening copies the settings into a snapshot, and the second routine compares the working words
  // with it, so a change of one in a single word turns its answer from 0 to 1.
  guest::Write16(work::kGeneral, static_cast<uint16_t>(guest::Read16(work::kGeneral) + 1));
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 1u);
}

TEST_F(OptionsMenuTest, CursorWrapsOverTheSixEntries) {
  struct Case {
    uint32_t from, steps, to;
  };
  // Up wins over down when both are set, so 0x30003 takes 2 to 1. Either half of the word is
  // enough for a step: 0x1 alone takes 3 to 2 and 0x20000 alone takes 3 to 4.
  for (const Case c : {Case{1, 0x10001, 6}, Case{6, 0x20002, 1}, Case{3, 0x1, 2},
                       Case{3, 0x20000, 4}, Case{2, 0x30003, 1}}) {
    const uint32_t s = OptionsScreen(c.from);
    Pads(c.steps, 0);
    EXPECT_EQ(Frame(s), 1u);
    EXPECT_EQ(At(s, page::kCursorRow), c.to) << c.from << " " << c.steps;
    EXPECT_EQ(F(Entry(s, c.to), field::kColour), kOrange);
    EXPECT_EQ(At(s, page::kFlags), 0u);
  }
}

TEST_F(OptionsMenuTest, CancelChoosesTheLeaveEntryAndLeavesAfterTwentyFourFrames) {
  guest::Write16(kSaveOnLeaveB, 0);
  const uint32_t s = OptionsScreen(3);
  Pads(0, 0x200);
  EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(At(s, page::kCursorRow), 6u);
  EXPECT_EQ(MenuSoundsOf(), (std::vector<int32_t>{5, 7}));  // then the hub's cursor sound
  EXPECT_EQ(F(Entry(s, 6), field::kTrackCursor), 0x5000u);
  EXPECT_EQ(F(Entry(s, 6), field::kTrackStart), 0x5000u);
  EXPECT_EQ(At(s, page::kFlags), 2u);
  EXPECT_EQ(At(s, page::kCountdown), 24u);
  Pads(0, 0);
  // These 24 frames count the delay from 24 to 0 and answer 1; the leaving itself happens in the
  // frame after them, which answers 0.
  for (int f = 0; f < 24; ++f) ASSERT_EQ(Frame(s), 1u) << f;
  EXPECT_EQ(Frame(s), 0u);
  EXPECT_EQ(At(s, page::kFlags), 0u);
  // The main menu's drum came back.
  EXPECT_EQ(At(s, 160), 20u);
  EXPECT_EQ(Seen().broadcast_parameters.back(), 5u);
  EXPECT_TRUE(Heard().save_flows.empty());
}

// Opened from the main menu and left again: the list's title and rows
// slide off above the top and its help lines go, so that nothing of the
// options is left over the drum that comes back.
TEST_F(OptionsMenuTest, LeavingTakesTheListAndItsHelpLinesOffTheScreen) {
  guest::Write16(kSaveOnLeaveB, 0);
  const uint32_t s = OptionsScreen();
  CallCdecl(sub_00083F20, {0}, {.eax = s});
  EXPECT_FALSE(Hidden(At(s, page::kHelpA)));
  EXPECT_FALSE(Hidden(At(s, page::kHelpB)));
  Chosen(s, 6);
  // The frame below would otherwise only count the delay and not leave.
  guest::Write32(s + page::kCountdown, 0);
  // Cleared so that channel bits found afterwards come from the leaving frame and not from the
  // opening slide.
  for (uint32_t i = 0; i <= 6; ++i) guest::Write32(Entry(s, i) + field::kChannels, 0);
  EXPECT_EQ(Frame(s), 0u);
  for (uint32_t i = 0; i <= 6; ++i) {
    const uint32_t e = Entry(s, i);
    // Entry 0 is the title and goes to -88, further up than the six rows at -72.
    EXPECT_EQ(F(e, field::kTargetY), static_cast<uint32_t>(Fixed(i == 0 ? -88 : -72))) << i;
    EXPECT_NE(F(e, field::kChannels), 0u) << i;
  }
  EXPECT_TRUE(Hidden(At(s, page::kHelpA)));
  EXPECT_TRUE(Hidden(At(s, page::kHelpB)));
  EXPECT_EQ(Seen().broadcast_parameters.back(), 5u);
}

TEST_F(OptionsMenuTest, ConfirmChoosesTheCursorEntry) {
  const uint32_t s = OptionsScreen(4);
  Pads(0, 0x100);
  EXPECT_EQ(Frame(s), 1u);
  // Only the confirm sound plays: the cursor already stands on the chosen entry, so there is no
  // cursor sound as there is after a cancel.
  EXPECT_EQ(MenuSoundsOf(), (std::vector<int32_t>{6}));
  EXPECT_EQ(F(Entry(s, 4), field::kTrackCursor), 0x5000u);
  EXPECT_EQ(At(s, page::kFlags), 2u);
  EXPECT_EQ(At(s, page::kCountdown), 24u);
}

TEST_F(OptionsMenuTest, ChosenEntriesOpenTheirPages) {
  struct Case {
    uint32_t entry, sub_state, cursor, event;
    bool help_hidden;
  };
  // Each entry opens the sub-state of the same number and puts the cursor on 1, except entry 2,
  // which keeps it on 2. The help lines go only for entry 2, as the fixture's tables are set.
  for (const Case c : {Case{1, 1, 1, 7, false}, Case{2, 2, 2, 12, true}, Case{3, 3, 1, 8, false},
                       Case{4, 4, 1, 13, false}, Case{5, 5, 1, 9, false}}) {
    Seen() = PageCalls{};
    const uint32_t s = OptionsScreen();
    Chosen(s, c.entry);
    EXPECT_EQ(Frame(s), 1u) << c.entry;
    EXPECT_EQ(At(s, page::kPage), c.sub_state) << c.entry;
    EXPECT_EQ(At(s, page::kCursorRow), c.cursor) << c.entry;
    EXPECT_EQ(At(s, page::kFlags) & 2, 0u);
    EXPECT_EQ(Seen().broadcast_parameters.back(), c.event) << c.entry;
    EXPECT_EQ(Hidden(At(s, page::kHelpA)), c.help_hidden) << c.entry;
    EXPECT_EQ(Hidden(At(s, page::kHelpB)), c.help_hidden) << c.entry;
  }
  // The recorder is not cleared between the cases, so the single start belongs to entry 2, the
  // controller settings.
  EXPECT_EQ(Heard().program_starts.size(), 1u);
}

TEST_F(OptionsMenuTest, TheRecordsEntryHidesTheHelpLinesWhenItsTableSaysSo) {
  // This byte is an index into the two-entry address table just before it. The fixture sets 1,
  // which keeps the help lines; 0 picks the address that hides them.
  guest::Write8(0x88C4C, 0);
  const uint32_t s = OptionsScreen();
  Chosen(s, 4);
  Frame(s);
  EXPECT_TRUE(Hidden(At(s, page::kHelpA)));
  EXPECT_TRUE(Hidden(At(s, page::kHelpB)));
}

// Leaving through entry 6: whether the save-data flow runs.
TEST_F(OptionsMenuTest, LeavingSavesOnlyWithTheOptionOnAndSomethingToSave) {
  struct Case {
    uint16_t save_on_leave;
    bool changed;
    uint32_t dirty;
    bool saves;
  };
  // With the option on, either a changed setting or the dirty word is enough to save, and with
  // neither there is no save. With the option off nothing is saved, whatever has changed.
  for (const Case c : {Case{1, true, 0, true}, Case{1, false, 1, true}, Case{1, false, 0, false},
                       Case{0, true, 0, false}, Case{0, false, 1, false}}) {
    Recorded() = Calls{};
    Seen() = PageCalls{};
    Heard().save_flows.clear();
    guest::Write16(kSaveOnLeaveB, c.save_on_leave);
    guest::Write32(kDirty, c.dirty);
    guest::Write32(kDialogFlags, 0xFF);
    const uint32_t s = OptionsScreen();
    CallCdecl(sub_00083F20, {0}, {.eax = s});
    guest::Write32(s + page::kCountdown, 0);
    if (c.changed) {
      SetWord16(work::kGeneral, Word16(work::kGeneral) + 1);
      // The stored option decides, not the working copy: the save still runs for this change, and
      // only then is the stored option found to be 0.
      SetWord16(work::kSaveOnLeave, 0);  // switched off on the save page
    }
    // The saving flag (8) starts opposite to what a save would leave. Saving cases begin with it
    // clear and must set it; the others begin with it set, and it must go when the option is on
    // and stay when it is off.
    guest::Write32(s + page::kFlags, c.saves ? 2 : 2 | 8);
    guest::Write32(s + page::kCursorRow, 6);
    // Counted from here, so a stop requested while the menu opened is not taken for one made by
    // leaving.
    const int stops = Seen().stop_requests;

    EXPECT_EQ(Frame(s), 0u);
    const std::string what = std::to_string(c.save_on_leave) +
                             (c.changed ? " changed " : " same ") + std::to_string(c.dirty);
    EXPECT_EQ(Heard().save_flows, c.saves ? std::vector<uint32_t>{1} : std::vector<uint32_t>{})
        << what;
    // Without the option the menu's saving flag is left alone.
    EXPECT_EQ((At(s, page::kFlags) & 8) != 0, c.saves || c.save_on_leave == 0) << what;
    if (c.save_on_leave != 0) {
      EXPECT_EQ(guest::Read16(kSaveOnLeaveB), c.changed ? 0 : 1) << what;
      // Storing a change marks the save data dirty; without a change the word keeps the value the
      // case gave it.
      EXPECT_EQ(guest::Read32(kDirty), c.changed ? 1u : c.dirty) << what;
      EXPECT_EQ(guest::Read32(kDialogFlags), 0xFFu) << what;
    } else {
      EXPECT_EQ(guest::Read16(kSaveOnLeaveB), 0) << what;
      // Leaving with the option off clears only bit 8 of the dialog flags: 0xFF becomes 0xF7.
      EXPECT_EQ(guest::Read32(kDialogFlags), 0xF7u) << what;
    }
    EXPECT_EQ(Seen().stop_requests - stops, c.saves ? 1 : 0) << what;
    EXPECT_EQ(MenuSoundsOf(515), c.saves ? std::vector<int32_t>{10} : std::vector<int32_t>{})
        << what;
    EXPECT_EQ(MenuSoundsOf(512), c.saves ? std::vector<int32_t>{10} : std::vector<int32_t>{})
        << what;
  }
}

TEST_F(OptionsMenuTest, AnEntryNamingNoBodyRunsThroughTheIndirectCall) {
  static uint32_t s_called;
  s_called = 0;
  RegisterGuest(0x51230, [](X86Context& ctx, uint8_t*) {
    ++s_called;
    ctx.eax = 0;
    guest::Return(ctx);
  });
  // The table counts from entry 1, so slot 2 belongs to entry 3.
  guest::Write32(0x88C1C + 4 * 2, 0x51230);
  const uint32_t s = OptionsScreen();
  Chosen(s, 3);
  // The called body answers 0, yet the frame answers 1 and the menu stays open in sub-state 0 with
  // the chosen flag cleared, so the body runs once for the choice.
  EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(s_called, 1u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(At(s, page::kFlags), 0u);
}

}  // namespace
}  // namespace menu_test
