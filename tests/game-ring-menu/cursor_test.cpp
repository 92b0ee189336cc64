// The cursor placement and the per-port cursor step over the real ring
// builders.
#include <string>

#include "game/match_setup/neighbours.h"
#include "tests/game-ring-menu/ring_fixture.h"

// 00067EB0 places the cursors of joining ports; 00067F70 runs one step for one port.
GUEST_DECLARE(00067EB0);
GUEST_DECLARE(00067F70);

namespace ring_test {
namespace {

using match_setup::PortRecord;

class CursorTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    // Ports 0 and 1 own the two sides. Ports from 2 up take part without a side, which several
    // tests rely on.
    SetV(view::kSidePort, 0);
    SetV(view::kSidePort + 4, 1);
  }
  // Runs one step for port t. The result is 1 when the port confirms, 0 when it goes on choosing
  // or rests, and -1 when it takes no part.
  int32_t StepPort(uint32_t t) {
    return static_cast<int32_t>(CallCdecl(sub_00067F70, {view(), 0}, {.eax = state(), .edi = t}));
  }
  // Writes all three button words, so an argument left out clears what an earlier call had set.
  // The words then stay until the next call, and repeated steps see the same buttons again.
  static void Pad(uint32_t p, uint32_t repeat, uint32_t pressed = 0, uint32_t held = 0) {
    const uint32_t at = match_setup::kPadStates + match_setup::kPadStateSize * p;
    guest::Write32(at + match_setup::pad::kRepeat, repeat);
    guest::Write32(at + match_setup::pad::kPressed, pressed);
    guest::Write32(at + match_setup::pad::kHeld, held);
  }
  int32_t Cursor(uint32_t p) const { return S(state::kCursor + 4 * p); }
  // Each step adds to this count and the tests do not clear it in between, so it is the sum over
  // the steps run so far.
  int32_t Choosing() const { return S(state::kStillChoosing); }
};

TEST_F(CursorTest, JoiningPortsArePlacedOnTheirLastPick) {
  guest::Write32(match_setup::kPortCount, 4);
  const struct {
    uint32_t code;
    // The expected entry. Codes 5 and 9 are found as they are; 0x77 matches no entry, so its port
    // falls back to the first visible one, which is 2 because 0 and 1 are hidden.
    int32_t cursor;
  } cases[] = {{5, 5}, {9, 9}, {0x77, 2}};
  guest::Write32(image::kEntryArray, kEntryHidden);
  guest::Write32(image::kEntryArray + 4, 1 | kEntryHidden);
  for (uint32_t p = 0; p < 3; ++p) {
    guest::Write16(PortRecord(p), match_setup::port_flag::kActive);
    guest::Write16(PortRecord(p) + match_setup::port::kState, 2);
    guest::Write32(PortWord(state(), state::kParticipation, p), 2);
    // The -1 must turn into 0, so a port that was skipped would show in its hold value as well as
    // in its cursor.
    SetS(state::kHold + 4 * p, -1);
    guest::Write32(results::kDirect + 4 * p, cases[p].code);
    guest::Write32(results::kToggle + 4 * p, 1);
  }
  // Port 3 has the same participation value but no active record, so its 2 must still be there
  // afterwards.
  guest::Write32(PortWord(state(), state::kParticipation, 3), 2);  // not active
  CallCdecl(sub_00067EB0, {view(), 0}, {.ebx = state()});
  for (uint32_t p = 0; p < 3; ++p) {
    EXPECT_EQ(Cursor(p), cases[p].cursor) << p;
    EXPECT_EQ(S(state::kParticipation + 4 * p), 1);
    EXPECT_EQ(S(state::kHold + 4 * p), 0);
    EXPECT_EQ(S(state::kToggle + 4 * p), 1);
  }
  EXPECT_EQ(S(state::kParticipation + 12), 2);
  EXPECT_EQ(g_broadcasts.size(), 3u) << "one initial layout per joining port";
  EXPECT_NE(guest::Read32(view() + view::kLayout) & layout::kForward, 0u);

  // With every entry hidden the cursor is 0.
  for (uint32_t e = 0; e < kLastEntry; ++e)
    guest::Write32(image::kEntryArray + 4 * e, e | kEntryHidden);
  // Placement changed port 2's participation to 1, so it is put back to 2 to have that port placed
  // once more. Its code still matches nothing, and now there is no visible entry to fall back on.
  guest::Write32(PortWord(state(), state::kParticipation, 2), 2);
  CallCdecl(sub_00067EB0, {view(), 0}, {.ebx = state()});
  EXPECT_EQ(Cursor(2), 0);
}

TEST_F(CursorTest, MovesFromEntryFiveJumpToSeventeenFirst) {
  SetPort(0, take_part::kPlaying, 0, 5, 1);
  const uint32_t entry17 = EntryItem(0, 17);
  // A value that is not zero, so that the move away from entry 5 can be seen to clear it.
  guest::Write32(entry17 + ui::field::kShapeArg2, 0x1414);
  Pad(0, 0x20000);  // back with layout flag 0x1 clear: 0x60006
  EXPECT_EQ(StepPort(0), 0);
  // From entry 5 the move first jumps to 17 and then takes its step: back gives 17 - 1 = 16, and
  // forward further down gives 17 + 1 = 18.
  EXPECT_EQ(Cursor(0), 16);
  EXPECT_EQ(S(state::kToggle), 0);
  EXPECT_EQ(guest::Read32(entry17 + ui::field::kShapeArg2), 0u);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{0, 0}}));
  EXPECT_NE(guest::Read32(view() + view::kLayout) & 0x40000, 0u) << "moved back";
  EXPECT_EQ(V(view::kCounters), 50) << "the side's ring was re-laid";
  EXPECT_EQ(Choosing(), 1);

  SetS(state::kCursor, 5);
  // While this counter runs the port would not move again, so it is cleared before each further
  // step.
  SetV(view::kCounters + 16, 0);  // the move delay the re-layout set
  Pad(0, 0x10000);                // forward: 0x90009
  StepPort(0);
  EXPECT_EQ(Cursor(0), 18);
  // With 18 hidden, the forward move from 17 has to pass it and start again at 0. The pad still
  // holds the forward button from the step before.
  guest::Write32(image::kEntryArray + 4 * 18, 18 | kEntryHidden);
  SetS(state::kCursor, 5);
  SetV(view::kCounters + 16, 0);
  StepPort(0);
  EXPECT_EQ(Cursor(0), 0) << "wraps past the hidden last entry";
}

TEST_F(CursorTest, DelayedAndUndecidedPortsStillChooseAndRestingOnesDoNot) {
  guest::Write32(match_setup::kPortCount, 4);
  SetPort(0, take_part::kPlaying, 0, 3);
  SetPort(1, take_part::kPlaying, 0, 3);
  SetPort(2, take_part::kPlaying, -1, 3);
  SetPort(3, take_part::kPlaying, 1, 3);
  // Port 0 has two frames of delay and port 1 has one. Port 2 is undecided, with a hold of -1, and
  // port 3 rests with a hold of 1, so three of the four are counted.
  SetV(view::kCounters + 8, 2);
  SetV(view::kCounters + 12, 1);
  Pad(0, 0x20000);
  for (uint32_t t = 0; t < 4; ++t) EXPECT_EQ(StepPort(t), 0);
  EXPECT_EQ(Choosing(), 3);
  EXPECT_EQ(V(view::kCounters + 8), 1);
  // The delay reaches 0 during this step, yet the port is still treated as delayed in it and still
  // counted.
  EXPECT_EQ(V(view::kCounters + 12), 0);
  EXPECT_EQ(Cursor(0), 3) << "a delayed port does not move";
  // 5 & 3 is 1, so this is port 1 again, now with its delay run out.
  EXPECT_EQ(StepPort(5 & 3), 0);
  // Without participation the step gives -1, not the 0 of a port that is merely waiting.
  SetPort(2, 0, 0, 0);
  EXPECT_EQ(StepPort(2), -1);
}

TEST_F(CursorTest, AConfirmingPortReturnsOneAndIsNotCounted) {
  SetPort(0, take_part::kPlaying, 0, 3);
  Pad(0, 0, 0x100, 0x10);
  EXPECT_EQ(StepPort(0), 1);
  EXPECT_EQ(Choosing(), 0);
  EXPECT_EQ(S(state::kHold), 1);
  EXPECT_NE(guest::Read32(view() + view::kLayout) & layout::kConfirmed0, 0u)
      << "the confirmed layout ran";

  // A locked side does not confirm; a refusal goes on and counts.
  SetPort(1, take_part::kPlaying, 0, 8);
  guest::Write32(image::kEntryArray + 4 * 8, kNeverRandom);
  Pad(1, 0, 0x10, 0x1);
  EXPECT_EQ(StepPort(1), 0);
  EXPECT_EQ(Choosing(), 1);
  // The refused press is still noted in the participation word, which the next SetPort call
  // overwrites.
  EXPECT_NE(S(state::kParticipation + 4) & take_part::kPressed, 0);
  SetPort(1, take_part::kPlaying, 0, 3);
  // The pad still has the same button pressed, so with an ordinary entry under the cursor only the
  // lock keeps the port from confirming.
  guest::Write32(view() + view::kLayout, layout::kLocked1);
  EXPECT_EQ(StepPort(1), 0);
  EXPECT_EQ(S(state::kHold + 4), 0);
}

TEST_F(CursorTest, APortOwningNeitherSideNeitherMovesNorIsLocked) {
  guest::Write32(match_setup::kPortCount, 3);
  SetPort(2, take_part::kPlaying, 0, 3);
  // Both sides are locked, but port 2 owns neither, so its press is accepted. The directions in
  // the pad word must not move its cursor from 3 either.
  guest::Write32(view() + view::kLayout, layout::kLocked0 | layout::kLocked1);
  Pad(2, 0xF000F, 0x100);
  EXPECT_EQ(StepPort(2), 1);
  EXPECT_EQ(Cursor(2), 3);
}

TEST_F(CursorTest, TheAlternativeButtonSwitchesBetweenSeventeenAndFive) {
  SetPort(0, take_part::kPlaying, 0, 17, 1);
  Pad(0, 0, 0x800);
  StepPort(0);
  // The button runs through three positions: 17 with the toggle at 0, 17 with it at 1, then 5,
  // then back to the first. Entry 5 is passed over while its enable bit, 0x10, is clear.
  EXPECT_EQ(Cursor(0), 17) << "identity 5 not enabled: only the toggle resets";
  EXPECT_EQ(S(state::kToggle), 0);

  guest::Write8(kEnableBits, 0x10);
  SetS(state::kToggle, 1);
  StepPort(0);
  EXPECT_EQ(Cursor(0), 5);
  EXPECT_EQ(guest::Read8(Item(view::kPickItems) + ui::field::kTexture), 18);
  // The shape argument of entry 17 shows which form is displayed: 0x1414 after switching to 5, and
  // 0 once the cursor is back with the toggle reset.
  EXPECT_EQ(guest::Read32(EntryItem(0, 17) + ui::field::kShapeArg2), 0x1414u);
  StepPort(0);
  EXPECT_EQ(Cursor(0), 17);
  EXPECT_EQ(S(state::kToggle), 0);
  EXPECT_EQ(guest::Read32(EntryItem(0, 17) + ui::field::kShapeArg2), 0u);
  StepPort(0);
  EXPECT_EQ(S(state::kToggle), 1);
}

TEST_F(CursorTest, PastTheFivePickItemsTheAlternativeLeavesThePickItemsAlone) {
  // Port 0 with five picks made (a saved limit above five): the item after
  // its last pick item is side 1's first.
  guest::Write8(kEnableBits, 0x10);
  SetPort(0, take_part::kMultiAll, 0, 17, 1);
  SetS(state::kPickCount, 5);
  const uint32_t other = Item(view::kPickItems + view::kSidePickItems);
  // A marker in side 1's first pick item. Indexing side 0's items with its pick count of 5 would
  // land exactly here.
  guest::Write8(other + ui::field::kTexture, 0x77);
  Pad(0, 0, 0x800);
  StepPort(0);
  EXPECT_EQ(Cursor(0), 5);
  EXPECT_EQ(guest::Read8(other + ui::field::kTexture), 0x77);
  // The way back is checked too, since both directions change the picture of the current pick
  // item. The cursor itself must go on switching.
  StepPort(0);
  EXPECT_EQ(Cursor(0), 17);
  EXPECT_EQ(guest::Read8(other + ui::field::kTexture), 0x77);
}

}  // namespace
}  // namespace ring_test
