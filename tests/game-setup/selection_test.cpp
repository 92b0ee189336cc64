// The text-column selection screen: its set-up and its per-frame step.
#include "game/pads/pad_words.h"
#include "tests/game-setup/screen_fixture.h"
#include "tests/harness/stand_ins.h"

// Lets a test swap in its own behaviour for this routine through harness::StandIn, as the test of
// the value left in eax does.
STAND_IN_ROUTINE(0003B9D0)
GUEST_DECLARE(0005DB50);

using namespace match_setup;
namespace rs = ring_menu::state;
namespace ts = match_setup::text_screen;
using setup_screens_test::ScreenTest;

namespace {

constexpr uint32_t kScreen = 0x9A0000;  // the script's record
constexpr uint32_t kCancel = 0x2000;

// The fixture's lists make checks easy to follow: in list B a code equals its index, and in list A
// it is 20 plus the index. A cursor can therefore be compared with a remembered code directly.
class SelectionTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // List B: the random slot, then code i at index i; item 3 hidden.
    for (uint32_t i = 0; i < ts::kListBCount; ++i) guest::Write32(ts::kListB + 4 * i, i);
    guest::Write32(ts::kListB + 12, 0x1003);
    // List A: the random slot, then codes 21..30; item 1 hidden.
    for (uint32_t i = 0; i < ts::kListACount; ++i)
      guest::Write32(ts::kListA + 4 * i, i == 0 ? 0 : 20 + i);
    guest::Write32(ts::kListA + 4, 0x1000 | 21);
    // Negative means no choice has been remembered, so the first set-up of each test writes the
    // defaults. Remembered values a test wants to keep have to be written after that set-up.
    SetWord(ts::kRememberedA, -5);
    SetWord(kPicksPerPort, 1);
    for (uint32_t p = 0; p < 4; ++p) SetHalf(Port(p) + port::kNumber, static_cast<int32_t>(p));
  }
  // Flag and state together make a port that decides for itself; tests that need a port whose
  // choice is made elsewhere set just the flag.
  void Play(uint32_t p) {
    SetFlags(p, port_flag::kActive);
    SetState(p, kPlaying);
  }
  void SetUpScreen() { EXPECT_EQ(CallCdecl(sub_0005D6B0, {kScreen, 0}), 0u); }
  // The signed result tells the caller what to do: 1 to go on, 0 when the screen is done, -1 when
  // it was cancelled.
  int32_t Step() { return static_cast<int32_t>(CallCdecl(sub_0005E0B0, {kScreen, 0})); }
  static int32_t At(uint32_t field, uint32_t p = 0) { return ScreenWord(kScreen, field, p); }
  static void Set(uint32_t field, uint32_t p, int32_t v) { SetScreenWord(kScreen, field, p, v); }
};

TEST_F(SelectionTest, TheFirstSetUpWritesTheRememberedDefaultsAndLaterOnesKeepChoices) {
  Play(0);
  Play(1);
  SetUpScreen();
  EXPECT_EQ(Word(ts::kRememberedA), 0);
  EXPECT_EQ(Word(ts::kRememberedB), 17);
  EXPECT_EQ(Word(ts::kRememberedB + 4), 11);
  EXPECT_EQ(Word(ts::kRememberedVariant + 4), 1);
  // The row of port 2 and its ninth entry: the variant defaults reach beyond the two ports in play
  // and to the end of a row.
  EXPECT_EQ(Word(ts::kRememberedPickVariants + kPickRow * 2 + 32), 1);
  EXPECT_EQ(Word(ts::kRememberedPickVariants + 8), 0);
  EXPECT_EQ(At(rs::kCursor, 0), 17);
  EXPECT_EQ(At(rs::kCursor, 1), 11);
  EXPECT_EQ(At(rs::kToggle, 1), 1);
  EXPECT_EQ(At(rs::kParticipation, 0), 1);
  EXPECT_EQ(At(rs::kHold, 0), kPicking);
  EXPECT_EQ(At(rs::kDrivingPort), -1);
  EXPECT_EQ(guest::Read32(kScreen), screen_flag::kSetUp);
  EXPECT_EQ(guest::Read32(kScreen + rs::kEntryArray), ts::kListB);

  // kRememberedA is no longer negative, so this second set-up must use the values written here. 23
  // is 20 + 3, hence page 3.
  SetWord(ts::kRememberedB, 6);
  SetWord(ts::kRememberedA, 23);
  SetUpScreen();
  EXPECT_EQ(Word(ts::kRememberedB), 6);
  EXPECT_EQ(At(rs::kCursor, 0), 6);
  EXPECT_EQ(At(rs::kCurrentPage), 3);
}

TEST_F(SelectionTest, KindsCursorsAndTheLeaderFollowThePortRecords) {
  // The fixture's default of two ports would leave port 2 out, and it is the one expected to lead.
  SetWord(kPortCount, 4);
  Play(0);
  Play(2);
  SetFlags(0, port_flag::kActive | port_flag::kPickConfirmed);
  SetFlags(2, port_flag::kActive | port_flag::kPickConfirmed);
  SetFlags(1, port_flag::kActive);  // taking part, not deciding
  SetWord(kOpponentIdentity, 40);   // not in list B: item 0
  SetWord(kOpponentVariant, 1);
  SetUpScreen();
  // Ports 0 and 2 are both confirmed already, and the later one in port order ends up driving.
  EXPECT_EQ(At(rs::kDrivingPort), 2);
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  EXPECT_EQ(At(rs::kParticipation, 1), 2);
  EXPECT_EQ(At(rs::kHold, 1), kWaiting);
  EXPECT_EQ(At(rs::kCursor, 1), 0);
  EXPECT_EQ(At(rs::kToggle, 1), 1);
  EXPECT_EQ(At(rs::kParticipation, 3), 0);
  EXPECT_EQ(At(rs::kPickEntries + kPickRow * 1 + 8), -1);

  struct Case {
    int32_t mode, deciding_kind, other_kind;
  };
  // The kind of a port that does not decide depends on the mode: 2 in mode 8, 4 in mode 4 and 8 in
  // mode 7. Mode 8 also changes the deciding port's kind and takes its cursor from the first
  // remembered pick, 9.
  for (const Case& c : {Case{8, 16, 2}, Case{4, 1, 4}, Case{7, 1, 8}}) {
    SetWord(kMode, c.mode);
    SetWord(ts::kRememberedPicks, 9);
    SetUpScreen();
    EXPECT_EQ(At(rs::kParticipation, 0), c.deciding_kind) << c.mode;
    EXPECT_EQ(At(rs::kParticipation, 1), c.other_kind) << c.mode;
    if (c.mode == 8) {
      EXPECT_EQ(At(rs::kCursor, 0), 9);
    }
    if (c.mode == 4) {
      EXPECT_EQ(At(rs::kCursor, 1), 11);  // its own remembered code
    }
  }
}

TEST_F(SelectionTest, TheListASearchEntryGoesOnWithTheRestOfTheSetUp) {
  Play(0);
  SetUpScreen();
  SetWord(ts::kRememberedA, 25);
  guest::Write32(kScreen, 0);
  // This entry lies inside the set-up routine, where the screen address is already expected in esi
  // as well as on the stack.
  ctx().esi = kScreen;
  CallCdecl(sub_0005D76A, {kScreen, 0});
  // 25 is 20 + 5, so the search stops at index 5. The flags were zeroed above, so the set-up bit
  // shows that the remainder ran to its end.
  EXPECT_EQ(At(rs::kCurrentPage), 5);
  EXPECT_EQ(At(rs::kParticipation, 0), 1);
  EXPECT_EQ(guest::Read32(kScreen), screen_flag::kSetUp);
}

TEST_F(SelectionTest, CancelEndsTheScreenExceptInModeTwoAfterTheFirstStage) {
  Play(0);
  SetUpScreen();
  guest::Write32(pads::combined::kPressed, kCancel);
  EXPECT_EQ(Step(), -1);
  EXPECT_EQ(guest::Read32(kScreen) & 3, 3u);
  EXPECT_EQ(MenuSounds().back().first, 5);

  // The cancel press is still in the pad word. Mode 2 with a stage counter above 0 has to ignore
  // it, so the step goes on with 1 and sets neither of the two low bits.
  SetWord(kMode, 2);
  SetWord(kStageCounter, 1);
  guest::Write32(kScreen, 0);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(guest::Read32(kScreen) & 3, 0u);
}

TEST_F(SelectionTest, CursorsWrapAndAConfirmationIsWrittenAndRemembered) {
  Play(0);
  SetUpScreen();
  Set(rs::kCursor, 0, 0);
  // From index 0 this repeat word moves back to 17, the last item, and 0x20002 moves forward from
  // there to 0 again.
  Pad(0, 0x10001, 0);
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(At(rs::kCursor, 0), 17);
  Pad(0, 0x20002, 0);
  Step();
  EXPECT_EQ(At(rs::kCursor, 0), 0);

  // Index 3 holds 0x1003. The confirmation is answered with sound 3 and the port keeps picking.
  Set(rs::kCursor, 0, 3);  // hidden: refused
  ClearSounds();
  Pad(0, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kHold, 0), kPicking);
  EXPECT_EQ(MenuSounds(), (std::vector<std::pair<int, int>>{{3, 0}}));

  Halves(ts::kVoice, {44});
  Set(rs::kCursor, 0, 7);
  ClearSounds();
  // The button chooses the variant: 0x200 confirms with variant 1 and 0x100 with variant 0.
  Pad(0, 0, 0x200);
  Step();
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  // The confirmation sound comes at once and the item's voice, 44, after a delay of 5.
  EXPECT_EQ(MenuSounds(), (std::vector<std::pair<int, int>>{{1, 0}, {44, 5}}));
  EXPECT_EQ(Half(Port(0) + port::kIdentity), 7);
  EXPECT_EQ(Half(Port(0) + port::kVariant), 1);
  EXPECT_NE(PortFlags(Port(0)) & port_flag::kPickConfirmed, 0);
  EXPECT_EQ(Word(ts::kRememberedB), 7);
  EXPECT_EQ(At(rs::kDrivingPort), 0);
  // Every port done: the set-up's flag, and the leader chooses from list A.
  EXPECT_EQ(Word(kFlags) & 1, 1);
  EXPECT_EQ(At(rs::kStep), kLeaderChoosing);
}

TEST_F(SelectionTest, TheRandomSlotSkipsTheFirstEligibleItemInListBButNotInListA) {
  Play(0);
  SetUpScreen();
  Set(rs::kCursor, 0, 0);
  // A draw of 0 gives the smallest result, so the picked index shows exactly where counting
  // starts.
  Seed(setup_screens_test::kZeroDraw);
  Pad(0, 0, 0x100);
  Step();
  // Index 0 is the slot itself: the first eligible is 1, counted 0; t = 1.
  EXPECT_EQ(At(rs::kCursor, 0), 2);
  EXPECT_EQ(Half(Port(0) + port::kIdentity), 2);
  // The drawn code 2 goes into the port record, but 0 is remembered, so the next visit starts on
  // the random slot again.
  EXPECT_EQ(Word(ts::kRememberedB), 0);  // remembered as the random slot

  // An assertion, since the second half presses the same button for list A and makes sense only in
  // this step.
  ASSERT_EQ(At(rs::kStep), kLeaderChoosing);
  // The first draw moved the seed on, so it has to be set again for another 0.
  Seed(setup_screens_test::kZeroDraw);
  Pad(0, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kCurrentPage), 2);  // item 1 hidden: the first eligible
  // List A counts from the first eligible index itself: 1 is hidden, so a draw of 0 gives index 2,
  // and its code is 20 + 2 = 22.
  EXPECT_EQ(Word(kSceneSelection), 22);
  EXPECT_EQ(Word(ts::kRememberedA), 0);
  EXPECT_EQ(At(rs::kStep), kScreenDone);
  EXPECT_EQ(Step(), 0);
}

TEST_F(SelectionTest, ARandomSlotWithNothingEligibleIsRefused) {
  // Hides every item but the slot at 0, leaving the draw nothing to choose from. The press must
  // then be refused like one on a hidden item.
  for (uint32_t i = 1; i < ts::kListBCount; ++i) guest::Write32(ts::kListB + 4 * i, 0x1000 | i);
  Play(0);
  SetUpScreen();
  Set(rs::kCursor, 0, 0);
  Pad(0, 0, 0x100);
  ClearSounds();
  Step();
  EXPECT_EQ(At(rs::kHold, 0), kPicking);
  EXPECT_EQ(MenuSounds(), (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST_F(SelectionTest, TheSecondPortOnTheSameItemAndVariantGetsTheOtherVariant) {
  Play(0);
  Play(1);
  SetUpScreen();
  Set(rs::kCursor, 0, 5);
  Set(rs::kCursor, 1, 5);
  Pad(0, 0, 0x100);
  Step();
  // Pad words persist between steps, so port 0's press is taken away to leave port 1 as the only
  // one confirming.
  Pad(0, 0, 0);
  Pad(1, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kToggle, 0), 0);
  // Port 1 asked for variant 0 with the same button, but port 0 already holds item 5 with it, so
  // it is given 1.
  EXPECT_EQ(At(rs::kToggle, 1), 1);
  EXPECT_EQ(Half(Port(1) + port::kVariant), 1);
}

TEST_F(SelectionTest, AMultiPickPortConfirmsOncePerPickWithTheCursorOnEachRemembered) {
  SetWord(kMode, 8);
  SetWord(kPicksPerPort, 3);
  Play(0);
  SetUpScreen();
  // Written after the set-up, which on its first run would replace the remembered picks with the
  // defaults.
  SetWord(ts::kRememberedPicks + 4, 9);
  SetWord(ts::kRememberedPicks + 8, 12);
  SetWord(ts::kRememberedPickVariants + 8, 1);
  Set(rs::kCursor, 0, 4);
  // Confirming 4 moves the cursor to the second remembered pick, 9. Confirming that 9 moves it to
  // the third, 12, and the port stays in the picking state both times.
  for (int32_t want_cursor : {9, 12}) {
    Pad(0, 0, 0x100);
    Step();
    EXPECT_EQ(At(rs::kHold, 0), kPicking);
    EXPECT_EQ(At(rs::kCursor, 0), want_cursor);
  }
  EXPECT_EQ(At(rs::kToggle, 0), 1);
  // A code already picked is refused.
  Set(rs::kCursor, 0, 4);
  Step();
  // The press on 4 was refused because 4 is the first pick, so the count stays at 2 and the third
  // pick remains open.
  EXPECT_EQ(At(rs::kPickCount, 0), 2);
  Set(rs::kCursor, 0, 6);
  Pad(0, 0, 0x200);
  Step();
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  EXPECT_EQ(At(rs::kPickCount, 0), 3);
  for (uint32_t k = 0; k < 3; ++k) {
    // The picks are stored in the order they were made: 4, 9, 6. Just the last was confirmed with
    // 0x200, which gives the variants 0, 0, 1.
    EXPECT_EQ(Word(Port(0) + port::kIdentityList + 4 * k), (std::vector<int32_t>{4, 9, 6}[k]));
    EXPECT_EQ(Word(Port(0) + port::kVariantList + 4 * k), k == 2 ? 1 : 0);
  }
  // The third remembered pick was 12 and is replaced by the 6 actually chosen.
  EXPECT_EQ(Word(ts::kRememberedPicks + 8), 6);
  EXPECT_NE(PortFlags(Port(0)) & port_flag::kPickConfirmed, 0);
}

TEST_F(SelectionTest, ASavedPicksPerPortAboveNineEndsAtTheNinthPick) {
  // A pick row holds nine: the ninth confirms the port in place of reading
  // the next port's row for a tenth.
  SetWord(kMode, 8);
  SetWord(kPicksPerPort, 12);
  Play(0);
  SetUpScreen();
  // Starts with eight picks made, so the single press below is the ninth although the setting asks
  // for twelve.
  Set(rs::kPickCount, 0, 8);
  // 100 is not in list B, so the press on 4 cannot be refused as a pick already made.
  for (uint32_t k = 0; k < 8; ++k) SetWord(kScreen + rs::kPickEntries + 4 * k, 100);
  SetWord(ts::kRememberedPicks + rs::kPickRow, 9);  // port 1's first
  Set(rs::kCursor, 0, 4);
  Pad(0, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kPickCount, 0), 9);
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  // Reading on past port 0's row would have found port 1's 9 and moved the cursor there; it has to
  // stay on 4.
  EXPECT_EQ(At(rs::kCursor, 0), 4);
  EXPECT_NE(PortFlags(Port(0)) & port_flag::kPickConfirmed, 0);
}

TEST_F(SelectionTest, APicksPerPortBelowOneEndsAtTheFirstPick) {
  SetWord(kMode, 8);
  // A limit of -1 is already passed after one pick. The port has to confirm there, not carry on
  // towards a count it can never meet.
  SetWord(kPicksPerPort, -1);
  Play(0);
  SetUpScreen();
  Set(rs::kCursor, 0, 4);
  Pad(0, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kPickCount, 0), 1);
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  EXPECT_NE(PortFlags(Port(0)) & port_flag::kPickConfirmed, 0);
}

TEST_F(SelectionTest, LedPortsWaitForTheLeaderThenMoveWithItsPad) {
  SetWord(kMode, 4);
  Play(0);
  SetFlags(1, port_flag::kActive);
  SetUpScreen();
  ASSERT_EQ(At(rs::kParticipation, 1), 4);
  // Both a move and a confirmation, so either one getting through would show while the port still
  // waits.
  Pad(1, 0x20002, 0x100);  // its own pad does nothing
  Step();
  EXPECT_EQ(At(rs::kHold, 1), kWaiting);
  Pad(1, 0, 0);

  Set(rs::kCursor, 0, 5);
  Pad(0, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kHold, 1), kPicking);  // settled in the frame the leader confirmed

  // Taken from the screen because the starting cursor comes from the set-up; the check is about a
  // move of one item made with port 0's pad.
  const int32_t before = At(rs::kCursor, 1);
  Pad(0, 0x20002, 0);
  Step();
  EXPECT_EQ(At(rs::kCursor, 1), before + 1);
  Set(rs::kCursor, 1, 8);
  Pad(0, 0, 0x200);
  Step();
  // A led port's choice goes to the opponent words, with variant 1 from button 0x200, and its own
  // record keeps identity 0.
  EXPECT_EQ(Word(kOpponentIdentity), 8);
  EXPECT_EQ(Word(kOpponentVariant), 1);
  EXPECT_EQ(Half(Port(1) + port::kIdentity), 0);  // not in its record
}

TEST_F(SelectionTest, AChoiceMadeForAPortIsSettledWithItsVoice) {
  Play(0);
  SetFlags(1, port_flag::kActive);
  SetWord(kOpponentIdentity, 5);
  SetWord(kOpponentVariant, 0);
  SetUpScreen();
  // Voices are 16-bit values indexed by code, so code 5 is at 2 * 5 = 10 bytes.
  Halves(ts::kVoices + 10, {66});
  Set(rs::kCursor, 0, 5);
  Pad(0, 0, 0x100);
  ClearSounds();
  Step();
  EXPECT_EQ(At(rs::kHold, 1), kConfirmed);
  EXPECT_EQ(At(rs::kToggle, 1), 1);  // port 0 holds 5 with variant 0
  // The changed variant is written back, so the opponent word agrees with what the screen shows
  // for port 1.
  EXPECT_EQ(Word(kOpponentVariant), 1);
  // The voice of a port settled this way is delayed by 15, against 5 for a port that confirms by
  // its own button.
  EXPECT_EQ(MenuSounds().back(), (std::pair<int, int>{66, 15}));
}

// The port statistics leave eax as they please; the confirmation's 1 comes
// after them.
TEST_F(SelectionTest, AConfirmationReportsOneWhateverItsCallsLeaveInEax) {
  harness::StandIn(0x3B9D0, [](X86Context& ctx, uint8_t*) {
    // 0 is the value that would be mistaken for no confirmation if the routine under test passed
    // it on.
    ctx.eax = 0;
    guest::Return(ctx);
  });
  Play(0);
  SetFlags(1, port_flag::kActive);
  SetWord(kOpponentIdentity, 5);
  SetUpScreen();
  Set(rs::kCursor, 0, 5);
  Pad(0, 0, 0x100);
  Step();
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  // The report is checked by its effect: port 1 is settled in the same step only when port 0's
  // confirmation was reported as one.
  EXPECT_EQ(At(rs::kHold, 1), kConfirmed) << "the port whose choice is made for it is settled";
}

// The look-up of the next remembered pick's index comes before the 1 too.
TEST_F(SelectionTest, APickWhoseNextRememberedPickIsTheRandomSlotReportsOne) {
  SetWord(kMode, 8);
  SetWord(kPicksPerPort, 3);
  Play(0);
  SetUpScreen();
  // The random slot is index 0, so the look-up of the next pick yields 0 just before the routine
  // returns its 1.
  SetWord(ts::kRememberedPicks + 4, 0);
  Set(rs::kCursor, 0, 4);
  // Called directly, with the screen address in esi, so that the returned value itself can be
  // checked.
  EXPECT_EQ(CallCdecl(sub_0005DB50, {0, 0}, {.esi = kScreen}), 1u);
  EXPECT_EQ(At(rs::kCursor, 0), 0);
}

TEST_F(SelectionTest, APortThatStartsDecidingBecomesAChoosingPort) {
  Play(0);
  SetFlags(1, port_flag::kActive);
  SetUpScreen();
  // At set-up port 1 was taking part without deciding. Making it play is the change the next call
  // has to notice.
  SetState(1, kPlaying);
  SetWord(ts::kRememberedB + 4, 13);
  CallCdecl(sub_0005D9B0, {kScreen});
  EXPECT_EQ(At(rs::kParticipation, 1), 1);
  EXPECT_EQ(At(rs::kHold, 1), kPicking);
  // The cursor comes from port 1's own remembered code, 13, and not from the opponent identity
  // used while it was not deciding.
  EXPECT_EQ(At(rs::kCursor, 1), 13);

  Set(rs::kParticipation, 1, 2);
  ctx().esi = kScreen;
  // This entry is inside the loop over the ports, which expects the port index in edi and the
  // screen in esi.
  ctx().edi = 1;
  CallCdecl(sub_0005D9CD, {kScreen});
  EXPECT_EQ(At(rs::kParticipation, 1), 1);
  Set(rs::kParticipation, 1, 0);
  SetState(1, kOut);
  ctx().esi = kScreen;
  ctx().edi = 1;
  // Port 1 is out, yet becomes a choosing port: this entry lies past the test of the port state,
  // so the caller must already have decided.
  CallCdecl(sub_0005D9FD, {kScreen});
  EXPECT_EQ(At(rs::kParticipation, 1), 1);
}

}  // namespace
