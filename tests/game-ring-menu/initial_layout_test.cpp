// The initial layout of both rings when a port joins.
#include "runtime/cpu/dispatch.h"
#include "tests/game-ring-menu/ring_fixture.h"

// Checks where sub_000633C0 sends the items of both entry rings when a port joins. Ring slot k is
// given x = k + 1, so the size of a target position names the slot an entry took and its sign
// shows whether that side is mirrored. The tests set port cursors and layout flags, call through
// Join, and then read item fields, view words and the recorded broadcasts. The last test enters
// the code part way, with registers and stack built by hand.
GUEST_DECLARE(000633C0);

namespace ring_test {
namespace {

class InitialLayoutTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    for (uint32_t k = 0; k < kEntries; ++k) {
      // A target of 2.0 therefore means slot 1, and -4.0 means slot 3 on a mirrored side.
      guest::WriteF32(kRingTable1 + kSlotBytes * k, static_cast<float>(k + 1));
      guest::Write32(kRingShadeTable + 4 * k, 0x3000 + k);
    }
    // This is the K of the marker checks: with x = 1, the left marker gets 1 - 0.5 = 0.5 and the
    // right one 0.5 - 1 = -0.5.
    guest::WriteF32(0x142AA0, 0.5f);
    SetV(view::kSidePort, 0);
    SetV(view::kSidePort + 4, 1);
  }
  void Join(uint32_t t) { CallCdecl(sub_000633C0, {state(), view(), t}); }
  float TargetX(uint32_t side, uint32_t e) {
    return guest::ReadF32(EntryItem(side, e) + ui::field::kTargetPositionX);
  }
};

TEST_F(InitialLayoutTest, ACursorOnFiveStartsTheOtherRingAtSeventeen) {
  SetPort(0, take_part::kPlaying, 0, 5);
  SetPort(1, take_part::kPlaying, 0, 5);
  Join(1);  // flag 0x2 clear: side 0 from its owner, side 1 follows port 1
  EXPECT_EQ(TargetX(0, 17), 1.0f) << "side 0 starts at 17";
  // Entry 18 follows 17 into slot 1, so the walk goes up through the entries.
  EXPECT_EQ(TargetX(0, 18), 2.0f);
  EXPECT_EQ(TargetX(1, 5), -1.0f) << "the joining port's own cursor, mirrored";
  EXPECT_EQ(guest::Read32(EntryItem(1, 6) + ui::field::kColour), 0x3001u);
  EXPECT_EQ(guest::Read32(EntryItem(0, 18) + ui::field::kColour), 0u) << "no colour first";
  EXPECT_NE(guest::Read32(view() + view::kLayout) & layout::kForward, 0u);
  for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(V(view::kCounters + 4 * w), 40) << w;
  ASSERT_EQ(g_broadcasts.size(), 1u);
  EXPECT_EQ(g_broadcasts[0].kind, 3u);
  const uint32_t left = Item(view::kLeftMarker);
  EXPECT_EQ(guest::ReadF32(left + ui::field::kTargetPositionX), 0.5f) << "x - K";
  EXPECT_EQ(guest::ReadF32(Item(view::kRightMarker + 12) + ui::field::kTargetPositionX), -0.5f)
      << "side 1: K - x";
}

TEST_F(InitialLayoutTest, OnlyEntryZeroGetsTheFirstEntryBytes) {
  SetPort(0, take_part::kPlaying, 0, 3);
  SetPort(1, take_part::kPlaying, 0, 3);
  // Filling both sides with 7 first lets the test tell an item that was skipped from one that was
  // written.
  for (uint32_t s = 0; s < 2; ++s)
    for (uint32_t e = 0; e < kEntries; ++e)
      guest::Write32(EntryItem(s, e) + ui::field::kShapeArg2, 7);
  Join(1);
  EXPECT_EQ(guest::Read32(EntryItem(0, 0) + ui::field::kShapeArg2), 0x1010u);
  EXPECT_EQ(guest::Read32(EntryItem(1, 0) + ui::field::kShapeArg2), 0x1313u);
  EXPECT_EQ(guest::Read32(EntryItem(0, 4) + ui::field::kShapeArg2), 7u);
  EXPECT_EQ(guest::ReadF32(EntryItem(0, 4) + ui::field::kSpin), 3.0f);
  EXPECT_EQ(guest::ReadF32(EntryItem(1, 4) + ui::field::kSpin), -3.0f);
  EXPECT_EQ(guest::ReadF32(EntryItem(0, 0) + ui::field::kSpin), 0.0f);
}

TEST_F(InitialLayoutTest, FlagTwoMakesSideZeroFollowTheJoiningPort) {
  guest::Write32(view() + view::kLayout, layout::kOtherFirst);
  SetPort(0, take_part::kPlaying, 0, 0);
  SetPort(1, take_part::kPlaying, 0, 2);
  Join(0);
  EXPECT_NE(guest::Read32(view() + view::kLayout) & layout::kRandomCursor0, 0u);
  EXPECT_EQ(guest::ReadF32(EntryItem(0, 0) + ui::field::kPositionX), -9.5f) << "full set-up";
  EXPECT_EQ(guest::ReadF32(EntryItem(1, 2) + ui::field::kPositionX), 0.0f) << "positions only";
  EXPECT_EQ(TargetX(1, 2), -1.0f);
  EXPECT_EQ(g_broadcasts.back().kind, 2u);
  const uint32_t picture = Item(view::kSidePanel);
  // Read as signed, the start is -0x700000 and the target 0x200000, so the panel picture starts
  // below zero and moves up to its place.
  EXPECT_EQ(guest::Read32(picture + ui::field::kX), 0xFF900000u);
  EXPECT_EQ(guest::Read32(picture + ui::field::kTargetX), 0x200000u);
}

TEST_F(InitialLayoutTest, TheSideOneRingWalkEntryRunsFromItsRegisters) {
  guest::Write32(view() + view::kLayout, layout::kOtherFirst);
  SetPort(0, take_part::kPlaying, 0, 0);
  SetPort(1, take_part::kPlaying, 0, 2);
  const uint32_t top = ctx().esp;
  // The cdecl arguments go on right to left: t = 0, then view, then state, with the return address
  // on top.
  for (uint32_t w : {0u, view(), state()}) guest::Push(ctx(), w);
  guest::Push(ctx(), guest::kReturnMarker);
  ctx().eax = 3;                             // entries 2, 3 and 4 walked
  ctx().edx = kRingTable1 + kSlotBytes * 3;  // slot 3 next
  x86_icall(ctx(), kernel::g_base, 0x6357D);
  EXPECT_EQ(ctx().esp, top - 12);
  EXPECT_EQ(TargetX(1, 2), 0.0f) << "walked before the entry";
  // Entries 2, 3 and 4 count as slots 0 to 2, so entry 5 takes slot 3, whose x of 4 is mirrored to
  // -4.
  EXPECT_EQ(TargetX(1, 5), -4.0f);
  EXPECT_EQ(g_broadcasts.size(), 1u);
}

}  // namespace
}  // namespace ring_test
