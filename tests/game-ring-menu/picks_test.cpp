// The pick steps: cancel, per-mode query, hold words, confirmations and the
// page acceptance.
#include "game/sound/requests.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-ring-menu/ring_fixture.h"

namespace ring_test {
namespace {

using match_setup::PortRecord;

// r such that the random index over 19 entries is j: ((19 - 2) r) / 65536 + 1.
uint32_t DrawFor(uint32_t j) {
  // Adding 16 before dividing by 17 rounds up and gives the smallest r that yields j. For j = 4
  // that is 196624 / 17 = 11566, and 17 * 11566 / 65536 + 1 is 4 again, while 11565 would give 3.
  // The argument must be 1 or more, since j - 1 is unsigned.
  return ((j - 1) * 65536 + 16) / 17;
}

// Most tests here set a port up with SetPort, queue random values in g_random and call Confirm,
// which returns 1 for an accepted pick and 0 for a refusal. A pick shows up in several places at
// once: the port's hold, cursor and toggle words, the result tables, the port or opponent record,
// the menu sounds and the selection steps. The remaining tests call the page acceptance, the
// cancel step, the hold word walk and the per-mode query on their own.
class PickTest : public RingTest {
 protected:
  // The port goes in eax and the state in esi, while view and toggle are stack arguments.
  uint32_t Confirm(uint32_t p, uint32_t toggle) {
    return CallCdecl(sub_0005EA30, {view(), toggle}, {.eax = p, .esi = state()});
  }
  int32_t Cursor(uint32_t p) const { return S(state::kCursor + 4 * p); }
  uint32_t Toggle(uint32_t p) const { return static_cast<uint32_t>(S(state::kToggle + 4 * p)); }
  static uint32_t Result(uint32_t table, uint32_t p) { return guest::Read32(table + 4 * p); }
  // Each port owns a row of kPickRow bytes with one four-byte word per pick, so n past the row's
  // end would read the next port's picks.
  static uint32_t MultiResult(uint32_t table, uint32_t p, uint32_t n) {
    return guest::Read32(table + state::kPickRow * p + 4 * n);
  }
};

TEST_F(PickTest, RandomIndexesNeverReachTheFirstOrLastEntry) {
  for (uint32_t j = 1; j <= 17; ++j) EXPECT_EQ(17 * DrawFor(j) / 65536 + 1, j);
  // The largest draw gives 17 * 65535 / 65536 = 16, plus 1 is 17, so entries 0 and 18 are out of
  // reach.
  EXPECT_EQ(17u * 65535u / 65536u + 1, 17u);
}

TEST_F(PickTest, ARandomPickSkipsHeldHiddenAndNeverRandomEntries) {
  SetPort(0, take_part::kMultiPlaying, 0, 0);
  guest::Write32(kPickLimit, 3);
  // Entry 4 with toggle 0 is already in the port's first pick slot, so drawing 4 again must be
  // rejected.
  SetS(state::kPickCount, 1);
  SetS(state::kPickEntries, 4);
  SetS(state::kPickToggles, 0);
  guest::Write32(image::kEntryArray + 4 * 6, 6 | kEntryHidden);
  guest::Write32(image::kEntryArray + 4 * 8, kNeverRandom);
  // Each draw fails for a different reason: 4 is already picked, 6 is hidden and 8 is barred from
  // random picks. The fourth value, 65535, maps to 17 and is accepted, which makes four calls.
  g_random = {DrawFor(4), DrawFor(6), DrawFor(8), 65535};
  EXPECT_EQ(Confirm(0, 0), 1u);
  EXPECT_EQ(g_random_calls, 4u);
  EXPECT_EQ(MultiResult(results::kMultiPick, 0, 1), 0u) << "a random pick's identity is 0";
  EXPECT_EQ(S(state::kPickEntries + 4), 17) << "the pick is entry 17";
  EXPECT_EQ(Cursor(0), 0) << "room for more: the cursor goes back to the random entry";
  EXPECT_EQ(S(state::kStillChoosing), 1);
}

TEST_F(PickTest, ARandomPickWithNothingAcceptableIsRefusedWithoutDrawing) {
  SetPort(0, take_part::kPlaying, 0, 0);
  // This hides entries 1 to 17, all that a draw can return. Drawing until one fits would never
  // end, so the refusal has to come before the first draw.
  for (uint32_t e = 1; e < kLastEntry; ++e)
    guest::Write32(image::kEntryArray + 4 * e, e | kEntryHidden);
  EXPECT_EQ(Confirm(0, 0), 0u);
  EXPECT_EQ(g_random_calls, 0u);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{sound::kRefuse, 0}}));
  EXPECT_EQ(Cursor(0), 0);
  EXPECT_TRUE(g_selection_steps.empty());
}

TEST_F(PickTest, AClashWithAConfirmedPortFlipsTheToggle) {
  SetPort(0, take_part::kPlaying, 0, 0, 0);
  // The third argument is the hold word: 1 means that port 1 has already confirmed entry 6 with
  // toggle 0, the same pair port 0 is about to draw.
  SetPort(1, take_part::kPlaying, 1, 6, 0);
  g_random = {DrawFor(6)};
  EXPECT_EQ(Confirm(0, 0), 1u);
  EXPECT_EQ(Cursor(0), 6);
  EXPECT_EQ(Toggle(0), 1u);
  EXPECT_EQ(Result(results::kToggle, 0), 1u);
  EXPECT_EQ(Result(results::kRandom, 0), 6u);
  EXPECT_EQ(Result(results::kDirect, 0), 0u);

  // The same draw against the other toggle keeps it.
  SetPort(0, take_part::kPlaying, 0, 0, 0);
  // With port 1 on toggle 1 the pairs differ, so port 0 may keep toggle 0 on the same entry.
  guest::Write32(PortWord(state(), state::kToggle, 1), 1);
  g_random = {DrawFor(6)};
  EXPECT_EQ(Confirm(0, 0), 1u);
  EXPECT_EQ(Toggle(0), 0u);
}

TEST_F(PickTest, InModeTwoTheSixteenthRandomPickGoesToEntryFive) {
  guest::Write32(match_setup::kMode, 2);
  guest::Write8(kEnableBits, 0);
  // Starting at 14, the next pick counts up to 15 and keeps its drawn entry 9. The pick that finds
  // 15 is sent to entry 5 with toggle 0, and the count returns to 0.
  guest::Write16(kRandomPickCount, 14);
  SetPort(0, take_part::kPlaying, 0, 0, 1);
  g_random = {DrawFor(9)};
  Confirm(0, 1);
  EXPECT_EQ(Cursor(0), 9);
  EXPECT_EQ(guest::Read16(kRandomPickCount), 15);

  // The first confirm moved the cursor to 9, so the port must be put back on entry 0 for the
  // second confirm to be random again.
  SetPort(0, take_part::kPlaying, 0, 0, 1);
  g_random = {DrawFor(9)};
  Confirm(0, 1);
  EXPECT_EQ(Cursor(0), 5);
  EXPECT_EQ(Toggle(0), 0u);
  EXPECT_EQ(Result(results::kRandom, 0), 5u);
  EXPECT_EQ(guest::Read16(kRandomPickCount), 0);

  // The forward layout does not count.
  guest::Write32(view() + view::kLayout, layout::kForward);
  SetPort(0, take_part::kPlaying, 0, 0, 1);
  g_random = {DrawFor(9)};
  Confirm(0, 1);
  EXPECT_EQ(guest::Read16(kRandomPickCount), 0);
}

// One row per combination of port and state flags; entry_sound says whether the entry's own sound
// should follow the confirm sound.
struct SoundCase {
  uint32_t port, flags;
  bool entry_sound;
};

TEST_F(PickTest, EntrySoundsOnlyForPortsZeroAndOneUnlessSilenced) {
  guest::Write32(match_setup::kPortCount, 4);
  guest::Write16(image::kEntrySounds + 2 * 3, 0x44);
  for (const SoundCase c : {SoundCase{0, 0, true}, SoundCase{1, 0, true},
                            SoundCase{0, state_flag::kNoEntrySounds, false}, SoundCase{2, 0, false},
                            SoundCase{3, 0, false}}) {
    game::sound::ClearRequests();
    guest::Write32(state() + state::kFlags, c.flags);
    // Setting the port again clears the hold word, as ports 0 and 1 would otherwise carry a
    // confirmed pick into a later row.
    SetPort(c.port, take_part::kPlaying, 0, 3);
    EXPECT_EQ(Confirm(c.port, 0), 1u);
    std::vector<Sound> expected{{sound::kConfirm, 0}};
    // The list is ordered: the confirm sound comes first with no delay, and the entry sound
    // follows with its own delay.
    if (c.entry_sound) expected.push_back({0x44, kEntrySoundDelay});
    EXPECT_EQ(MenuSounds(), expected) << "port " << c.port << " flags " << c.flags;
  }
}

TEST_F(PickTest, RefusalsChangeNothingButTheSound) {
  guest::Write32(match_setup::kPortCount, 4);
  SetPort(0, take_part::kPlaying, 0, 8);
  // The never-random mark also blocks a direct pick, as the cursor stands on entry 8 and no draw
  // is involved.
  guest::Write32(image::kEntryArray + 4 * 8, kNeverRandom);
  EXPECT_EQ(Confirm(0, 0), 0u);
  SetPort(1, take_part::kPlaying, 0, 3);
  guest::Write32(view() + view::kLayout, layout::kRefused1);
  EXPECT_EQ(Confirm(1, 0), 0u);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{sound::kRefuse, 0}, {sound::kRefuse, 0}}));
  EXPECT_EQ(S(state::kHold + 4), 0);
  EXPECT_EQ(S(state::kDrivingPort), -1);
  EXPECT_TRUE(g_selection_steps.empty());

  // Ports 2 and 3 have no refusal flag of their own.
  guest::Write32(view() + view::kLayout, layout::kRefused0 | layout::kRefused1);
  // Both refusal flags are set here, and port 2 is still accepted.
  SetPort(2, take_part::kPlaying, 0, 3);
  EXPECT_EQ(Confirm(2, 0), 1u);
}

TEST_F(PickTest, ASinglePickMarksThePortRecordOrTheOpponent) {
  SetPort(0, take_part::kPlaying, 0, 3);
  SetPort(1, take_part::kOtherState | take_part::kNoPortMark, 0, 7);
  EXPECT_EQ(Confirm(0, 1), 1u);
  EXPECT_EQ(Confirm(1, 0), 1u);
  // Port 1 confirms later and does not take over as the driving port.
  EXPECT_EQ(S(state::kDrivingPort), 0) << "the first port to confirm drives";
  EXPECT_EQ(S(state::kHold), 1);
  EXPECT_EQ(Result(results::kDirect, 0), 3u);
  EXPECT_EQ(guest::Read16(PortRecord(0) + match_setup::port::kIdentity), 3);
  EXPECT_EQ(guest::Read16(PortRecord(0) + match_setup::port::kVariant), 1);
  EXPECT_NE(match_setup::PortFlags(PortRecord(0)) & match_setup::port_flag::kPickConfirmed, 0);
  EXPECT_EQ(guest::Read16(PortRecord(1) + match_setup::port::kIdentity), 7);
  // kNoPortMark holds back the confirmed flag alone; the identity 7 is still written to the port
  // record.
  EXPECT_EQ(match_setup::PortFlags(PortRecord(1)) & match_setup::port_flag::kPickConfirmed, 0);
  EXPECT_EQ(g_selection_steps, (std::vector<uint32_t>{PortRecord(0), PortRecord(1)}));

  SetPort(1, take_part::kToOpponent, 0, 9);
  // Clearing the 7 left by the earlier pick lets the last check prove that a pick sent to the
  // opponent leaves this record alone.
  guest::Write16(PortRecord(1) + match_setup::port::kIdentity, 0);
  EXPECT_EQ(Confirm(1, 1), 1u);
  EXPECT_EQ(guest::Read32(match_setup::kOpponentIdentity), 9u);
  EXPECT_EQ(guest::Read32(match_setup::kOpponentVariant), 1u);
  EXPECT_EQ(guest::Read16(PortRecord(1) + match_setup::port::kIdentity), 0);
}

TEST_F(PickTest, MultiPicksFillTheRowsUpToTheLimit) {
  SetPort(0, take_part::kMultiPlaying, 0, 3);
  guest::Write32(kPickLimit, 2);
  EXPECT_EQ(Confirm(0, 1), 1u);
  EXPECT_EQ(S(state::kHold), 0);
  EXPECT_EQ(S(state::kStillChoosing), 1);
  // The first pick also copies its identity into the slot after it, so slot 1 reads 3 before the
  // second confirm replaces it with 11.
  EXPECT_EQ(MultiResult(results::kMultiPick, 0, 1), 3u) << "the next slot is pre-set";
  SetS(state::kCursor, 11);
  EXPECT_EQ(Confirm(0, 0), 1u);
  EXPECT_EQ(S(state::kHold), 1);
  EXPECT_EQ(Cursor(0), 11) << "the cursor takes the identity value";
  EXPECT_EQ(S(state::kPickCount), 2);
  EXPECT_EQ(guest::Read32(PortRecord(0) + match_setup::port::kIdentityList + 4), 11u);
  EXPECT_EQ(guest::Read32(PortRecord(0) + match_setup::port::kVariantList), 1u);
  EXPECT_EQ(MultiResult(results::kMultiToggle, 0, 1), 0u);
  EXPECT_NE(match_setup::PortFlags(PortRecord(0)) & match_setup::port_flag::kPickConfirmed, 0);
  EXPECT_EQ(S(state::kDrivingPort), 0);
}

TEST_F(PickTest, AnOversizedLimitStopsAtNinePicks) {
  SetPort(1, take_part::kMultiAll, 0, 3);
  guest::Write32(kPickLimit, 50);
  // The marker value sits at the start of the row after port 1's, the first word that a write past
  // the end of port 1's row would hit.
  guest::Write32(results::kMultiPick + state::kPickRow * 2, 0xAAAA);
  // Nine confirms fill the row and set the hold word although the limit of 50 is far off, so the
  // cap does not depend on the limit.
  for (int i = 0; i < 9; ++i) Confirm(1, 0);
  EXPECT_EQ(S(state::kPickCount + 4), 9);
  EXPECT_EQ(S(state::kHold + 4), 1);
  EXPECT_EQ(guest::Read32(results::kMultiPick + state::kPickRow * 2), 0xAAAAu)
      << "port 2's row is not overrun";
  EXPECT_EQ(match_setup::PortFlags(PortRecord(1)) & match_setup::port_flag::kPickConfirmed, 0)
      << "only multi-pick of playing ports marks the record";
}

TEST_F(PickTest, ALimitBelowOneIsReachedByTheFirstPick) {
  for (int32_t limit : {0, -1}) {
    SetPort(0, take_part::kMultiPlaying, 0, 3);
    // Count and hold must be cleared on each pass, or the second limit would start with a finished
    // port.
    SetS(state::kPickCount, 0);
    SetS(state::kHold, 0);
    // The limit has to be compared as signed: taken as unsigned, -1 would be 4294967295 and one
    // pick would not end the choice.
    guest::Write32(kPickLimit, static_cast<uint32_t>(limit));
    EXPECT_EQ(Confirm(0, 1), 1u);
    EXPECT_EQ(S(state::kPickCount), 1) << limit;
    EXPECT_EQ(S(state::kHold), 1) << limit;
  }
}

TEST_F(PickTest, PageAcceptanceRecordsHowThePageWasChosen) {
  const auto accept = [&] { return CallCdecl(sub_0005EF30, {}, {.esi = state()}); };
  SetS(state::kCurrentPage, 4);
  EXPECT_EQ(accept(), 1u);
  EXPECT_EQ(guest::Read32(image::kAcceptedPage), 4u);
  EXPECT_EQ(guest::Read32(match_setup::kSceneSelection), 4u);

  SetS(state::kCurrentPage, 0);
  guest::Write32(image::kPageArray + 4 * 2, 2 | kEntryHidden);
  // These fit a page index of 9r / 65536 + 1. The values are 7282 and 14564, which give 1 + 1 = 2
  // and 2 + 1 = 3, and the hidden page 2 forces the second draw.
  g_random = {(1 * 65536 + 8) / 9, (2 * 65536 + 8) / 9};  // pages 2 (hidden) then 3
  EXPECT_EQ(accept(), 1u);
  EXPECT_EQ(S(state::kCurrentPage), 3);
  // The accepted page stays 0 to record that the page was drawn at random, while the scene
  // selection receives the real page 3.
  EXPECT_EQ(guest::Read32(image::kAcceptedPage), 0u);
  EXPECT_EQ(guest::Read32(match_setup::kSceneSelection), 3u);
  EXPECT_EQ(S(state::kAcceptedPages), 2);

  // Page 2 is still hidden, so choosing it directly is refused and does not raise the accepted
  // count.
  SetS(state::kCurrentPage, 2);
  EXPECT_EQ(accept(), 0u);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{sound::kRefuse, 0}}));
  EXPECT_EQ(S(state::kAcceptedPages), 2);
}

TEST_F(PickTest, CancelTest) {
  const auto cancel = [&] { return CallCdecl(sub_0005E670, {view()}, {.esi = state()}); };
  EXPECT_EQ(cancel(), 0u);
  guest::Write16(kCombinedPressed, 0x0200);
  guest::Write32(state() + state::kFlags, state_flag::kNoCancel);
  EXPECT_EQ(cancel(), 0u);
  // Clearing the flags leaves the stage copy in mode 2 as the one thing that can still block the
  // pressed cancel.
  guest::Write32(state() + state::kFlags, 0);
  guest::Write32(match_setup::kMode, 2);
  SetV(view::kStageCopy, 1);
  EXPECT_EQ(cancel(), 0u);
  SetV(view::kStageCopy, 0);
  // A cancel returns -1 in eax, which reads as 0xFFFFFFFF here.
  EXPECT_EQ(cancel(), 0xFFFFFFFFu);
  EXPECT_NE(guest::Read32(state() + state::kFlags) & state_flag::kCancelled, 0u);
  EXPECT_NE(guest::Read8(kFrontEndBits) & kCancelledBit, 0);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{sound::kCancel, 0}}));
}

TEST_F(PickTest, UndecidedHoldWordsResolveUntilAnOpponentPort) {
  guest::Write32(match_setup::kPortCount, 4);
  // A hold word of -1 means undecided. Port 0 resolves to 1, port 1 lacks kOtherState and resolves
  // to 0, and the walk ends there, so port 2 keeps its -1.
  SetPort(0, take_part::kOtherState, -1, 0);
  SetPort(1, take_part::kNoPortMark, -1, 0);
  SetPort(2, take_part::kOtherState, -1, 0);
  SetPort(3, take_part::kPlaying, 0, 0);
  CallCdecl(sub_0005E9E0, {}, {.esi = state()});
  EXPECT_EQ(S(state::kHold + 0), 1);
  EXPECT_EQ(S(state::kHold + 4), 0);
  EXPECT_EQ(S(state::kHold + 8), -1) << "the walk stopped at port 1";
}

constexpr uint32_t kQueryBlocks[] = {0x5E6E8, 0x5E6F0, 0x5E6F8, 0x5E700};
// Stands in for a block the query does not know; 77 can't be confused with the answers 0 and 1. It
// must end with guest::Return, as guest code would with a ret.
extern "C" void StrangeQueryBlock(X86Context& ctx, uint8_t*) {
  ctx.eax = 77;
  guest::Return(ctx);
}

TEST_F(PickTest, PerModeQueryFollowsTheImageTables) {
  WriteTable(0x5E708, {kQueryBlocks[0], kQueryBlocks[1], kQueryBlocks[2], 0x123450});
  // Modes 0 to 12 cycle through the first three blocks and mode 13 gets the fourth. Mode 14 has no
  // byte here and must answer 0.
  for (uint32_t m = 0; m < 14; ++m) guest::Write8(0x5E718 + m, static_cast<uint8_t>(m % 3));
  guest::Write8(0x5E718 + 13, 3);
  RegisterGuest(0x123450, StrangeQueryBlock);
  const auto query = [&](uint32_t mode) {
    guest::Write32(match_setup::kMode, mode);
    return CallCdecl(sub_0005E6D0, {1, 2, 3});
  };
  // Ranked by address: the first block answers 0, the second 1, the third 0.
  EXPECT_EQ(query(0), 0u);
  EXPECT_EQ(query(1), 1u);
  EXPECT_EQ(query(2), 0u);
  EXPECT_EQ(query(14), 0u);
  EXPECT_EQ(query(13), 77u) << "an unknown block runs as code";
}

}  // namespace
}  // namespace ring_test
