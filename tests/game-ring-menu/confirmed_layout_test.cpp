// The ring layout after a confirmed pick, reached through the cursor step.
#include <vector>

#include "game/match_setup/neighbours.h"
#include "tests/game-ring-menu/ring_fixture.h"

// 00067F70 is the cursor step, which ends in the confirmed layout when a press is accepted.
// 00064E90 is that layout itself, called directly where a test needs a pick count it would be slow
// to reach by presses.
GUEST_DECLARE(00067F70);
GUEST_DECLARE(00064E90);

namespace ring_test {
namespace {

// Guest address stored as the match record, so that what the layout writes through that pointer
// lands where a test can read it back.
constexpr uint32_t kMessages = 0x300000;

class ConfirmedTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    // Port 0 owns side 0 and port 1 owns side 1, so the port numbers below also choose the side
    // whose flags and counters change.
    SetV(view::kSidePort, 0);
    SetV(view::kSidePort + 4, 1);
    guest::Write32(match_setup::kMatchRecord, kMessages);
  }
  // Steps port t with the confirm button newly pressed and returns the step's result, 1 when the
  // press was taken. The port's delay counter is cleared first because a delayed port ignores its
  // pad, and an earlier pick leaves a delay there.
  int32_t ConfirmPress(uint32_t t) {
    const uint32_t at = match_setup::kPadStates + match_setup::kPadStateSize * t;
    guest::Write32(at + match_setup::pad::kPressed, 0x100);
    SetV(view::kCounters + 8 + 4 * t, 0);
    // The step takes its state and port in registers, eax and edi, and the view on the stack.
    return static_cast<int32_t>(CallCdecl(sub_00067F70, {view(), 0}, {.eax = state(), .edi = t}));
  }
  uint32_t Flags() { return guest::Read32(view() + view::kLayout); }
};

TEST_F(ConfirmedTest, InModeNineTwoPicksAdvanceAndTheThirdConfirms) {
  guest::Write32(match_setup::kMode, 9);
  guest::Write32(kPickLimit, 3);
  // The arguments after the port are its participation, its hold value and its cursor entry.
  SetPort(0, take_part::kMultiAll, 0, 3);
  EXPECT_EQ(ConfirmPress(0), 1);
  EXPECT_NE(Flags() & 0x100, 0u) << "advanced";
  EXPECT_EQ(Flags() & layout::kConfirmed0, 0u);
  // The delay tells the two outcomes apart: 10 after a pick that only advances, 30 after the one
  // that confirms.
  EXPECT_EQ(V(view::kCounters), 10);
  const uint32_t row = Item(view::kPickItems);
  EXPECT_EQ(guest::Read8(row + ui::field::kPage), 106);
  EXPECT_FALSE(IsHidden(Item(view::kPickItems + 4)));
  // A cursor move re-runs the duplicate check, which the test leaves out.
  const auto move_to = [&](int32_t e) {
    SetS(state::kCursor, e);
    guest::Write32(view() + view::kLayout, Flags() & ~layout::kRefused0);
  };
  // The later picks use entries 4 and 6, since picking 3 again would be a duplicate.
  move_to(4);
  EXPECT_EQ(ConfirmPress(0), 1);
  EXPECT_EQ(Flags() & layout::kConfirmed0, 0u);
  move_to(6);
  EXPECT_EQ(ConfirmPress(0), 1);
  EXPECT_NE(Flags() & layout::kConfirmed0, 0u) << "the third confirms";
  EXPECT_NE(Flags() & 0x1000000, 0u);
  EXPECT_EQ(V(view::kCounters + 8), 30);
  EXPECT_EQ(g_broadcasts.back().kind, 4u);
}

TEST_F(ConfirmedTest, ASavedPickLimitAboveNineCountsAsNine) {
  // The pick step marks the port done at its ninth pick; the layout confirms
  // then too, in place of turning to a tenth pick the row has no room for.
  guest::Write32(match_setup::kMode, 9);
  // Taken as it stands, 12 would make the ninth pick an advance with a delay of 10. Cut to nine,
  // the count of 9 set below reaches the limit and confirms.
  guest::Write32(kPickLimit, 12);
  SetPort(0, take_part::kMultiAll, 0, 3);
  SetS(state::kPickCount, 9);
  for (uint32_t n = 0; n < 9; ++n) SetS(state::kPickEntries + 4 * n, static_cast<int32_t>(n + 1));
  CallCdecl(sub_00064E90, {state(), view(), 0});
  EXPECT_NE(Flags() & layout::kConfirmed0, 0u);
  EXPECT_NE(Flags() & 0x1000000, 0u);
  EXPECT_EQ(V(view::kCounters + 8), 30) << "the confirmation's delay, not the advance's 10";
  EXPECT_EQ(g_broadcasts.back().kind, 4u);
}

TEST_F(ConfirmedTest, ASavedPickLimitBelowOneConfirmsTheFirstPick) {
  guest::Write32(match_setup::kMode, 9);
  // Read as signed this is -1, so the first pick is already past the limit. Read as unsigned it
  // could not be reached.
  guest::Write32(kPickLimit, 0xFFFFFFFF);
  SetPort(0, take_part::kMultiAll, 0, 3);
  SetS(state::kPickCount, 1);
  SetS(state::kPickEntries, 1);
  CallCdecl(sub_00064E90, {state(), view(), 0});
  EXPECT_NE(Flags() & 0x1000000, 0u);
  EXPECT_EQ(V(view::kCounters + 8), 30) << "the confirmation's delay, not the advance's 10";
}

TEST_F(ConfirmedTest, PicksPastASidesFivePickItemsLeaveTheOtherSideAlone) {
  // With a saved limit above five a side goes on picking past its five pick
  // items; the pick just made has no item to fly into the row.
  guest::Write32(match_setup::kMode, 9);
  guest::Write32(kPickLimit, 12);
  SetPort(0, take_part::kMultiAll, 0, 3);
  for (uint32_t n = 0; n < 9; ++n) SetS(state::kPickEntries + 4 * n, static_cast<int32_t>(n + 1));
  // Copies the whole data of side 1's five pick items, so a stray write to any field shows and not
  // just to the texture.
  const auto other_side = [&] {
    std::vector<uint8_t> bytes(5 * ui::kDataSize);
    for (uint32_t k = 0; k < 5; ++k)
      guest::ReadBytes(Item(view::kPickItems + view::kSidePickItems + 4 * k),
                       bytes.data() + k * ui::kDataSize, ui::kDataSize);
    return bytes;
  };
  const auto before = other_side();
  // The order matters: the confirm flag is not cleared between the rounds, so the count that only
  // advances has to come first.
  for (int32_t picks : {6, 9}) {
    SetS(state::kPickCount, picks);
    CallCdecl(sub_00064E90, {state(), view(), 0});
    EXPECT_EQ(other_side(), before) << picks << " picks";
    EXPECT_EQ((Flags() & 0x1000000) != 0, picks == 9) << "the sixth advances, the ninth confirms";
  }
}

TEST_F(ConfirmedTest, AnUnexpectedIdentityLocksTheSideWithoutMessages) {
  guest::Write32(match_setup::kMode, 3);
  // The cursor is on entry 6 while the word stored for port 1 is 7, so the pick does not match and
  // side 1 is locked. The second half puts port 0 on entry 7 against a stored 7, and nothing is
  // locked.
  SetPort(1, take_part::kPlaying, 0, 6);
  guest::Write32(0x9A5DA4 + 4, 7);
  EXPECT_EQ(ConfirmPress(1), 1);
  EXPECT_NE(Flags() & layout::kLocked1, 0u);
  for (const Broadcast& b : g_broadcasts) EXPECT_NE(b.message, 0x100u);

  // The broadcasts and the layout flags of the first half are dropped, so the count of three and
  // the missing lock belong to port 0 alone.
  g_broadcasts.clear();
  guest::Write32(view() + view::kLayout, 0);
  SetPort(0, take_part::kPlaying, 0, 7);
  guest::Write32(0x9A5DA4, 7);
  EXPECT_EQ(ConfirmPress(0), 1);
  EXPECT_EQ(Flags() & layout::kLocked0, 0u);
  EXPECT_EQ(g_broadcasts.size(), 3u) << "two messages and the layout";
  EXPECT_EQ(guest::Read32(kMessages + 0x34), 24u);
  EXPECT_EQ(guest::Read32(kMessages + 0x38), 0u);
}

TEST_F(ConfirmedTest, InModesFourAndSevenTheOtherSideWaitsToo) {
  for (uint32_t mode : {4u, 7u, 3u}) {
    guest::Write32(match_setup::kMode, mode);
    // The earlier modes leave 30 in both of side 1's counters. Without this reset mode 3, which
    // must not touch them, would seem to have set them.
    SetV(view::kCounters + 4, 0);
    SetV(view::kCounters + 12, 0);
    guest::Write32(view() + view::kLayout, 0);
    SetPort(0, take_part::kPlaying, 0, 3);
    CallCdecl(sub_00064E90, {state(), view(), 0});
    // Modes 4 and 7 hold side 1 back for the same 30 as side 0, although only port 0 confirmed.
    const int32_t expected = mode == 3 ? 0 : 30;
    EXPECT_EQ(V(view::kCounters + 4), expected) << mode;
    EXPECT_EQ(V(view::kCounters + 12), expected) << mode;
    EXPECT_EQ(V(view::kCounters), 30);
  }
}

}  // namespace
}  // namespace ring_test
