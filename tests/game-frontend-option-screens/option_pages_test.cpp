/*
 * Drives the frame handlers of the general, records, sound, save and music option pages, one call
 * per frame. A test builds a menu record with FullScreen, writes the pad words, calls the handler,
 * then reads back the record, the work words and the recorders. Edits live in work words and are
 * copied to their stored places at set moments, so many tests give the two different values first.
 * A page ends in two stages: a press sets the closing flag and a countdown, and a later frame
 * returns to the main menu. Recorders and guest memory are shared, so the order of calls within a
 * test matters.
 */
#include "game/frontend/neighbours.h"
#include "game/frontend/options/page_input.h"
#include "tests/game-frontend-option-screens/screens_fixture.h"

namespace screens_test {
namespace {

using Sounds = std::vector<std::vector<int32_t>>;
constexpr uint32_t kStoredGeneral = 0x9BFAE4;  // GameOptions B +4
constexpr uint32_t kDialogStatus = 0x9A7650;
constexpr uint32_t kDirty = 0x9C1FC0;
// Set to 20 when a track ends; the music page ignores play until it has run out.
constexpr uint32_t kLockout = 0x9A7140;

class OptionPagesTest : public ScreensTest {
 protected:
  // A page's frame as the dispatcher calls it: argument in eax (edi for
  // the sound page), ScreenRecord in ecx (eax for the sound page).
  uint32_t General(uint32_t s) { return CallCdecl(sub_00086510, {}, {.eax = 0, .ecx = s}); }
  uint32_t Records(uint32_t s) { return CallCdecl(sub_00086C40, {}, {.eax = 0, .ecx = s}); }
  uint32_t Save(uint32_t s) { return CallCdecl(sub_00086EA0, {}, {.eax = 0, .ecx = s}); }
  uint32_t Sound(uint32_t s) { return CallCdecl(sub_000867E0, {}, {.eax = s, .edi = 0}); }
  // This handler takes the record as its first stack argument, followed by a zero, instead of in a
  // register.
  uint32_t Music(uint32_t s) { return CallCdecl(sub_00087750, {s, 0}); }
  // Stands in for the frames that would run the two delays down, so the next call can read the
  // pads or finish a close at once.
  static void Ready(uint32_t s) {
    guest::Write32(s + page::kInputDelay, 0);
    guest::Write32(s + page::kCountdown, 0);
  }
  // Bit 2 is set by the press that leaves the page and stays set until the frame that returns to
  // the menu clears it.
  static bool Closing(uint32_t s) { return (At(s, page::kFlags) & 2) != 0; }
  // Runs one frame per step with the same repeated pad word and returns the cursor row after each.
  // The pressed word is zero by default, so a walk cannot confirm or cancel. Ready comes first in
  // each step so that no delay left by the previous one blocks the move.
  template <typename Fn>
  std::vector<int32_t> Walk(uint32_t s, Fn frame, uint32_t pad, int steps) {
    std::vector<int32_t> rows;
    for (int i = 0; i < steps; ++i) {
      Ready(s);
      Pads(pad);
      frame(s);
      rows.push_back(Cursor(s));
    }
    return rows;
  }
};

// ---- general ----

TEST_F(OptionPagesTest, GeneralDefaultsItemRestoresPartOneAndShowsIt) {
  // Gives the seven value texts recognisable addresses, 0xA000 to 0xA006, so the text found on
  // item 1 tells which value is shown: 0xA003 for value 3.
  for (uint32_t v = 0; v < 7; ++v) guest::Write32(0x955220 + 32 + 4 * v, 0xA000 + v);
  const uint32_t s = FullScreen(1, 6);
  SetWord16(work::kGeneral, 5);
  SetWord16(work::kGeneral54, 1);
  // In these tests 0x110 is a confirm press and 0x220 a cancel press.
  Pads(0, 0x110);
  EXPECT_EQ(General(s), 1u);
  EXPECT_EQ(Word16(work::kGeneral), 3);
  EXPECT_EQ(Word16(work::kGeneral54), 2);
  EXPECT_EQ(F(Item(s, 1), field::kText), 0xA003u);
  EXPECT_EQ(F(Item(s, 6), field::kTrackCursor), kUsedTrack);
  // A used item pauses the page for 6 frames and leaves it open; closing sets 24 instead.
  EXPECT_EQ(At(s, page::kCountdown), 6u);
  EXPECT_FALSE(Closing(s));
  EXPECT_EQ(Recorded().sounds, (Sounds{{768, 6, 0x7F00, 0}}));
}

TEST_F(OptionPagesTest, GeneralLeaveItemAndCancelCloseStoringPartOne) {
  struct Case {
    uint32_t row, pressed;
    int32_t sound;
  };
  // Confirm on the leave item plays sound 6; cancel from row 3 plays sound 5 and first moves the
  // cursor to the leave item. Both must end in the same state.
  for (const Case c : {Case{7, 0x110, 6}, Case{3, 0x220, 5}}) {
    // SetUp runs once per test, not per case, so the recorders are emptied here; otherwise the
    // second case would find the first one's sounds and broadcasts.
    Seen() = PageCalls{};
    Recorded() = Calls{};
    const uint32_t s = FullScreen(1, c.row);
    SetWord16(work::kGeneral, 6);
    SetWord16(kStoredGeneral, 0);
    Pads(0, c.pressed);
    EXPECT_EQ(General(s), 1u);
    EXPECT_EQ(Cursor(s), 7);
    ASSERT_FALSE(Recorded().sounds.empty());
    EXPECT_EQ(Recorded().sounds[0], (std::vector<int32_t>{768, c.sound, 0x7F00, 0}));
    EXPECT_TRUE(Closing(s));
    EXPECT_EQ(F(Item(s, 7), field::kTrackCursor), kLeaveTrack);
    EXPECT_EQ(At(s, page::kCountdown), 24u);
    // The press alone must not store anything; the value reaches its stored place in the frame
    // that ends the page.
    EXPECT_NE(Word16(kStoredGeneral), 6);

    Ready(s);
    // Cancel is pressed again in the ending frame to show that it is not taken as a second
    // request.
    Pads(0, 0x220);
    EXPECT_EQ(General(s), 1u);
    EXPECT_FALSE(Closing(s));
    EXPECT_EQ(At(s, page::kPage), 0u);
    // The cursor returns to the menu entry with the page's own number: 1 here, 3 for sound, 4 for
    // records, 5 for save and 8 for music.
    EXPECT_EQ(Cursor(s), 1);
    EXPECT_EQ(Word16(kStoredGeneral), 6);
    EXPECT_TRUE(Hidden(At(s, page::kLeftArrow)));
    EXPECT_TRUE(Hidden(At(s, page::kRightArrow)));
    EXPECT_EQ(At(s, kScreenDelay), 20u);
    EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{7});
  }
}

TEST_F(OptionPagesTest, GeneralCursorWrapsAndValuesStep) {
  const uint32_t s = FullScreen(1, 1);
  auto frame = [&](uint32_t r) { General(r); };
  // 0x10001 moves up and 0x20002 down. From row 1 up wraps to 7, then 6; down from there gives 7
  // and wraps to 1.
  EXPECT_EQ(Walk(s, frame, 0x10001, 2), (std::vector<int32_t>{7, 6}));
  EXPECT_EQ(Walk(s, frame, 0x20002, 2), (std::vector<int32_t>{7, 1}));
  SetWord16(work::kGeneral, 2);
  Walk(s, frame, 0x80008, 1);
  EXPECT_EQ(Word16(work::kGeneral), 3);
  // Two steps left from 3 give 2 and then 1.
  Walk(s, frame, 0x40004, 2);
  EXPECT_EQ(Word16(work::kGeneral), 1);
  // A confirm on an ordinary item does nothing.
  Pads(0, 0x110);
  General(s);
  EXPECT_FALSE(Closing(s));
  EXPECT_EQ(At(s, page::kCountdown), 0u);
}

// ---- records ----

TEST_F(OptionPagesTest, RecordsCursorSkipsTheSubjectBelowViewFour) {
  const uint32_t s = FullScreen(4, 1);
  auto frame = [&](uint32_t r) { Records(r); };
  SetWord16(work::kRecordsView, 3);
  // With view 3, row 2 is passed over in both directions, so the cursor alternates between 1 and
  // 3.
  EXPECT_EQ(Walk(s, frame, 0x20002, 2), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(Walk(s, frame, 0x10001, 2), (std::vector<int32_t>{3, 1}));
  // From view 4 on the subject row can be reached, and the same walk down now visits 2, 3 and 1.
  SetWord16(work::kRecordsView, 4);
  EXPECT_EQ(Walk(s, frame, 0x20002, 3), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(OptionPagesTest, RecordsCloseBackToItsMenuEntry) {
  const uint32_t s = FullScreen(4, 2);
  Pads(0, 0x220);
  Records(s);
  EXPECT_EQ(Cursor(s), 3);
  EXPECT_TRUE(Closing(s));
  Ready(s);
  Pads(0);
  EXPECT_EQ(Records(s), 1u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(Cursor(s), 4);
  EXPECT_FALSE(Closing(s));
  EXPECT_TRUE(Hidden(At(s, page::kLeftArrow)));
  EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{13});
}

// ---- sound ----

TEST_F(OptionPagesTest, SoundCursorNeverRestsOnItemFour) {
  const uint32_t s = FullScreen(3, 2);
  auto frame = [&](uint32_t r) { Sound(r); };
  // Going down from 2 visits 3 and then 5; going up from 5 visits 3 and then 2, so row 4 is
  // skipped both ways.
  EXPECT_EQ(Walk(s, frame, 0x20002, 1), std::vector<int32_t>{3});
  EXPECT_EQ(F(At(s, page::kFirstLine), field::kColour), kOrange);  // item 3's second element
  EXPECT_EQ(Walk(s, frame, 0x20002, 1), std::vector<int32_t>{5});
  EXPECT_EQ(Walk(s, frame, 0x10001, 2), (std::vector<int32_t>{3, 2}));
  // The cursor is put on the last row directly to check the wrap from 8 to 1 and back.
  guest::Write32(s + page::kCursorRow, 8);
  EXPECT_EQ(Walk(s, frame, 0x20002, 1), std::vector<int32_t>{1});
  EXPECT_EQ(Walk(s, frame, 0x10001, 1), std::vector<int32_t>{8});
}

TEST_F(OptionPagesTest, SoundCancelStopsEffectsFirstAndReleasesEveryBankBeforeClosing) {
  const uint32_t s = FullScreen(3, 5);
  SetWord16(work::kBankCount, 3);
  Pads(0, 0x220);
  EXPECT_EQ(Sound(s), 1u);
  ASSERT_GE(Recorded().sounds.size(), 2u);
  // The order is the point here, so it is checked by index: the stop (771 with -1) first, the
  // cancel sound second.
  EXPECT_EQ(Recorded().sounds[0], (std::vector<int32_t>{771, -1, 0x7F00, 0}));
  EXPECT_EQ(Recorded().sounds[1], (std::vector<int32_t>{768, 5, 0x7F00, 0}));
  // All three banks are released in the frame of the cancel press, while the page is still open.
  EXPECT_EQ(Recorded().bank_releases, 3);
  EXPECT_EQ(Word16(work::kBankCount), 0);
  EXPECT_EQ(Cursor(s), 8);
  EXPECT_TRUE(Closing(s));
  EXPECT_EQ(F(Item(s, 8), field::kTrackCursor), kLeaveTrack);

  Ready(s);
  Pads(0);
  EXPECT_EQ(Sound(s), 1u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(Cursor(s), 3);
  EXPECT_FALSE(Closing(s));
  EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{8});
}

TEST_F(OptionPagesTest, SoundPlayAndStopOnTheTests) {
  // Bank 2 at 100 bytes per bank and entry 3 at 2 bytes give offset 206; the bank and printed
  // words set below select this entry, so sound 345 is expected.
  guest::Write16(0x1455D8 + 100 * 2 + 2 * 3, 345);
  guest::Write16(0x1455A8 + 2 * 4, 21);
  SetWord16(work::kSoundBank, 2);
  // Equal bank words mean that no bank load is pending. With a difference the loader would take
  // over the frames and the presses would not be read.
  SetWord16(work::kLoadedBank, 2);
  SetWord16(work::kSoundPrinted, 3);
  SetWord16(work::kSoundShown1, 4);
  const uint32_t s = FullScreen(3, 6);
  // 0x400 is the play press and 0x800 the stop press.
  Pads(0, 0x400);
  Sound(s);
  EXPECT_EQ(Recorded().sounds, (Sounds{{771, -1, 0x7F00, 0}, {768, 345, 0x7F00, 0}}));
  EXPECT_EQ(F(Item(s, 6), field::kTrackCursor), kUsedTrack);
  EXPECT_EQ(At(s, page::kCountdown), 6u);

  Recorded() = Calls{};
  // No Ready is needed: the countdown is still 6 from the last press, yet play is taken on row 3
  // too.
  guest::Write32(s + page::kCursorRow, 3);
  Sound(s);
  EXPECT_EQ(Seen().stop_requests, 1);
  // The music test looks up entry 4 of its own table, 21, and sends it with 515 and then 512,
  // after a stop request to the player.
  EXPECT_EQ(Recorded().sounds, (Sounds{{515, 21, 0, 0}, {512, 21, 0, 0}}));
  EXPECT_EQ(F(Item(s, 3), field::kTrackCursor), kUsedTrack);

  Recorded() = Calls{};
  Pads(0, 0x800);
  Sound(s);
  EXPECT_EQ(Seen().stop_requests, 2);
  guest::Write32(s + page::kCursorRow, 6);
  Sound(s);
  // Only one sound call for the two stop presses: on row 3 stopping goes through the stop request
  // alone, on row 6 through 771 alone.
  EXPECT_EQ(Recorded().sounds, (Sounds{{771, -1, 0x7F00, 0}}));
  EXPECT_FALSE(Closing(s));
}

TEST_F(OptionPagesTest, SoundDefaultsItemResetsPartThree) {
  const uint32_t s = FullScreen(3, 7);
  SetWord16(work::kVolumeA, 40);
  Pads(0, 0x110);
  Sound(s);
  EXPECT_EQ(Word16(work::kVolumeA), 100);
  // Restoring the defaults also silences both tests: one stop request for the music and the 771
  // call ahead of the confirm sound.
  EXPECT_EQ(Seen().stop_requests, 1);
  ASSERT_GE(Recorded().sounds.size(), 2u);
  EXPECT_EQ(Recorded().sounds[0], (std::vector<int32_t>{771, -1, 0x7F00, 0}));
  EXPECT_EQ(Recorded().sounds[1], (std::vector<int32_t>{768, 6, 0x7F00, 0}));
  EXPECT_EQ(F(Item(s, 7), field::kTrackCursor), kUsedTrack);
  EXPECT_FALSE(Closing(s));
}

TEST_F(OptionPagesTest, SoundPendingBankLoadRunsTheLoaderBeforeAnything) {
  SetWord16(work::kSoundBank, 2);
  SetWord16(work::kLoadedBank, 0);
  const uint32_t s = FullScreen(3, 5);
  // A non-zero state is planted so that its reset to 0 by the first frame can be seen.
  guest::Write32(s + page::kLoaderState, 7);
  auto frame = [&](uint32_t r) { Sound(r); };
  // The first frame still moves the cursor from 5 to 6 and only arms the loader, by setting flag
  // bit 1. From the next frame on the loader runs instead of the input code.
  EXPECT_EQ(Walk(s, frame, 0x20002, 1), std::vector<int32_t>{6});
  EXPECT_EQ(At(s, page::kFlags) & 1, 1u);
  EXPECT_EQ(At(s, page::kLoaderState), 0u);

  SetWord16(work::kBankCount, 2);
  Recorded() = Calls{};
  Pads(0x20002, 0x220);
  EXPECT_EQ(Sound(s), 1u);
  EXPECT_EQ(Cursor(s), 6);  // no cursor move, no cancel
  EXPECT_FALSE(Closing(s));
  EXPECT_TRUE(Recorded().sounds.empty());
  EXPECT_EQ(Word16(work::kBankCount), 0);  // the loader's release stage ran
  EXPECT_NE(At(s, page::kLoaderState), 0u);
}

// ---- save ----

TEST_F(OptionPagesTest, SaveLeftStepsTheSameWayAsRight) {
  const uint32_t s = FullScreen(5, 1);
  auto frame = [&](uint32_t r) { Save(r); };
  SetWord16(work::kSaveOnLeave, 0);
  // The option has two values, so a step either way flips it: left gives 0 to 1 and back to 0,
  // right gives 1 again.
  Walk(s, frame, 0x40004, 1);
  EXPECT_EQ(Word16(work::kSaveOnLeave), 1);
  Walk(s, frame, 0x40004, 1);
  EXPECT_EQ(Word16(work::kSaveOnLeave), 0);
  Walk(s, frame, 0x80008, 1);
  EXPECT_EQ(Word16(work::kSaveOnLeave), 1);
  EXPECT_EQ(Walk(s, frame, 0x10001, 1), std::vector<int32_t>{4});
}

TEST_F(OptionPagesTest, SaveWaitsWhileADialogRunsAndReloadsAfterOne) {
  const uint32_t s = FullScreen(5, 4);
  // While the status is 2, neither the cursor move nor the cancel below may have an effect.
  guest::Write32(kDialogStatus, 2);
  Pads(0x20002, 0x220);
  EXPECT_EQ(Save(s), 1u);
  EXPECT_EQ(Cursor(s), 4);
  EXPECT_FALSE(Closing(s));
  EXPECT_TRUE(Recorded().sounds.empty());

  // Bit 4 makes the page copy the stored option over the work word and is then cleared; the other
  // bit must survive, so 0x14 becomes 0x10.
  guest::Write32(kDialogStatus, 4 | 0x10);
  SetWord16(kStoredSaveOnLeave, 1);
  SetWord16(work::kSaveOnLeave, 0);
  Pads(0);
  EXPECT_EQ(Save(s), 1u);
  EXPECT_EQ(Word16(work::kSaveOnLeave), 1);
  EXPECT_EQ(guest::Read32(kDialogStatus), 0x10u);
}

TEST_F(OptionPagesTest, SaveItemsStartTheirDialogs) {
  const uint32_t s = FullScreen(5, 2);
  SetWord16(work::kSaveOnLeave, 1);
  SetWord16(kStoredSaveOnLeave, 0);
  Pads(0, 0x110);
  Save(s);
  EXPECT_EQ(Player().loads, 1);
  // The option is stored before the load dialog starts, although the page stays open.
  EXPECT_EQ(Word16(kStoredSaveOnLeave), 1);

  // Unchanged options: the save runs but the image stays clean.
  CallCdecl(sub_0007EFF0);
  // Cleared after the snapshot is taken, so a 1 found later can only come from a save frame. The
  // confirm press is still in the pad words for the calls below.
  guest::Write32(kDirty, 0);
  guest::Write32(s + page::kCursorRow, 3);
  Save(s);
  EXPECT_EQ(Player().saves, 1);
  EXPECT_EQ(guest::Read32(kDirty), 0u);

  // A work word that differs from the snapshot makes the next save mark the image dirty.
  SetWord16(work::kGeneral, Word16(work::kGeneral) + 1);
  SetWord16(work::kSaveOnLeave, 0);
  Save(s);
  EXPECT_EQ(Player().saves, 2);
  EXPECT_EQ(guest::Read32(kDirty), 1u);
  EXPECT_EQ(Word16(kStoredSaveOnLeave), 0);
  EXPECT_EQ(CallCdecl(sub_0007F1D0), 0u);  // a new snapshot was taken
  EXPECT_FALSE(Closing(s));
}

TEST_F(OptionPagesTest, SaveClosingKeepsTheOption) {
  const uint32_t s = FullScreen(5, 4);
  SetWord16(work::kSaveOnLeave, 1);
  SetWord16(kStoredSaveOnLeave, 0);
  Pads(0, 0x110);
  Save(s);
  EXPECT_TRUE(Closing(s));
  Ready(s);
  Pads(0);
  EXPECT_EQ(Save(s), 1u);
  EXPECT_EQ(Word16(kStoredSaveOnLeave), 1);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(Cursor(s), 5);
  EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{9});
}

// ---- music ----

TEST_F(OptionPagesTest, MusicPlaysTheChosenTrackAndWaitsWhileItPlays) {
  // Entry 2 of a table of 2-byte values; the page value 2 selects it, so the player must be
  // started with 17.
  guest::Write16(0x146190 + 2 * 2, 17);
  SetWord16(work::kPage8Value, 2);
  const uint32_t s = FullScreen(8, 1);
  Pads(0, 0x400);
  EXPECT_EQ(Music(s), 1u);
  EXPECT_EQ(Player().plays, (std::vector<std::vector<uint32_t>>{{17, 3}}));
  EXPECT_EQ(Seen().stop_requests, 1);
  EXPECT_EQ(Recorded().sounds, (Sounds{{768, 6, 0x7F00, 0}}));
  EXPECT_EQ(Seen().broadcasts, std::vector<uint32_t>{0x40000000});
  // Bit 0x10 stands for a playing track. It is set only when the player returned a non-zero start
  // result, and while it is set the page watches the player instead of the pads.
  EXPECT_EQ(At(s, page::kFlags) & 0x10, 0x10u);

  // Playing: the pads are not read, busy or not.
  Pads(0x20002, 0x220);
  Player().player_busy = 1;
  EXPECT_EQ(Music(s), 1u);
  Player().player_busy = 0;
  EXPECT_EQ(Music(s), 1u);
  EXPECT_EQ(Cursor(s), 1);
  EXPECT_FALSE(Closing(s));

  // The track ends: play is ignored until the lockout has run out.
  Player().player_state = 0x200;
  Recorded() = Calls{};
  EXPECT_EQ(Music(s), 1u);
  EXPECT_EQ(Seen().broadcasts.back(), 0x80000000u);
  EXPECT_EQ(Recorded().sounds, (Sounds{{515, 10, 0, 0}, {512, 10, 0, 0}}));
  EXPECT_EQ(At(s, page::kFlags) & 0x10, 0u);
  EXPECT_EQ(guest::Read32(kLockout), 20u);
  Player().player_state = 0;
  Pads(0, 0x400);
  // The lockout drops before it is tested: after 19 calls it is still 1 and play is ignored, and
  // the twentieth brings it to 0 and starts the track.
  for (int i = 0; i < 19; ++i) {
    Music(s);
    ASSERT_EQ(Player().plays.size(), 1u) << i;
  }
  Music(s);
  EXPECT_EQ(Player().plays.size(), 2u);
}

TEST_F(OptionPagesTest, MusicFailedStartLeavesThePageBrowsing) {
  const uint32_t s = FullScreen(8, 1);
  // A zero result means that the track did not start, so no flag, broadcast or sound may follow
  // and the cursor can move in the next frame.
  Player().play_result = 0;
  Pads(0, 0x400);
  EXPECT_EQ(Music(s), 1u);
  EXPECT_EQ(Player().plays.size(), 1u);
  EXPECT_EQ(At(s, page::kFlags) & 0x10, 0u);
  EXPECT_TRUE(Seen().broadcasts.empty());
  EXPECT_TRUE(Recorded().sounds.empty());
  Pads(0x20002);
  Music(s);
  EXPECT_EQ(Cursor(s), 2);
}

TEST_F(OptionPagesTest, MusicCountsItsOwnDelayAndClosesToTheMainMenu) {
  const uint32_t s = FullScreen(8, 1);
  Pads(0, 0x220);
  EXPECT_EQ(Music(s), 1u);
  EXPECT_EQ(Cursor(s), 2);
  EXPECT_TRUE(Closing(s));
  Pads(0);
  // No Ready here, because this handler counts the 24 frames down itself. The call after them
  // closes the page and returns 0, where the other pages return 1 from their closing frame.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(Music(s), 1u) << i;
  EXPECT_EQ(Music(s), 0u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(Cursor(s), 8);
  EXPECT_FALSE(Closing(s));
  EXPECT_EQ(Seen().broadcast_parameters.back(), 11u);
}

}  // namespace
}  // namespace screens_test
