// The re-layout of one side's ring after a cursor move.
#include "tests/game-ring-menu/ring_fixture.h"

GUEST_DECLARE(00061E60);

namespace ring_test {
namespace {

// Each slot carries its own number: tables 1 and 4 hold k + 1 and the shade is 0x2000 + k. A
// target or colour found in an item therefore tells which slot it was taken from.
class RelayoutTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    for (uint32_t k = 0; k < kEntries; ++k) {
      guest::WriteF32(kRingTable1 + kSlotBytes * k, static_cast<float>(k + 1));
      guest::WriteF32(kRingTable4 + kSlotBytes * k, static_cast<float>(k + 1));
      guest::Write32(kRingShadeTable + 4 * k, 0x2000 + k);
    }
    SetV(view::kSidePort, 0);
    SetV(view::kSidePort + 4, 1);
  }
  // The first two arguments are the records and t is a port number, which the routine matches
  // against the side owners to find the side to lay out.
  void Relayout(uint32_t t, uint32_t mask) { CallCdecl(sub_00061E60, {state(), view(), t, mask}); }
  float TargetX(uint32_t side, uint32_t e) {
    return guest::ReadF32(EntryItem(side, e) + ui::field::kTargetPositionX);
  }
  uint32_t Flags() { return guest::Read32(view() + view::kLayout); }
};

// Slots are dealt from the cursor onwards and wrap after entry 18. With the cursor on 4 and entry
// 6 hidden the order is 4, 5, 7..18, 0..3, so entry 7 gets slot 2 (x = 3) and entry 3 gets slot 17
// (x = 18).
TEST_F(RelayoutTest, HiddenEntriesShiftTheLaterSlotsAndSidesMirror) {
  guest::Write32(view() + view::kLayout, layout::kForward);
  guest::Write32(image::kEntryArray + 4 * 6, 6 | kEntryHidden);
  SetPort(0, take_part::kPlaying, 0, 4);
  SetPort(1, take_part::kPlaying, 0, 4);
  Relayout(0, 0x80008);
  Relayout(1, 0x40004);
  EXPECT_EQ(TargetX(0, 4), 1.0f);
  EXPECT_EQ(TargetX(0, 5), 2.0f);
  EXPECT_EQ(TargetX(0, 7), 3.0f) << "entry 6 takes no slot";
  EXPECT_EQ(TargetX(0, 3), 18.0f);
  EXPECT_EQ(TargetX(0, 6), 0.0f) << "a hidden entry's item is left alone";
  EXPECT_EQ(TargetX(1, 7), -3.0f) << "side 1 is mirrored in the forward layout";
  EXPECT_EQ(guest::Read32(EntryItem(0, 7) + ui::field::kTargetColour), 0x2002u);
  EXPECT_EQ(guest::Read32(EntryItem(0, 7) + ui::field::kChannels) & 0x1004, 0x1004u);
  EXPECT_EQ(guest::Read32(EntryItem(0, 7) + ui::field::kMoveFrames), 10u);
  EXPECT_NE(Flags() & 0x80000, 0u);
  // This bit is in neither of the masks passed, so it cannot be a copied mask bit.
  EXPECT_NE(Flags() & 0x100000, 0u);
  EXPECT_EQ(V(view::kCounters), 50);
  EXPECT_EQ(V(view::kCounters + 4), 50);
  EXPECT_EQ(V(view::kCounters + 16), 10);
  ASSERT_EQ(g_broadcasts.size(), 2u);
  EXPECT_EQ(g_broadcasts[0].kind, 1u);
}

TEST_F(RelayoutTest, EntryEighteenFlashesAndLeavingItRestoresTheItem) {
  const uint32_t entry18 = EntryItem(0, 18);
  SetPort(0, take_part::kPlaying, 0, 18);
  // The first call puts the side into the flashing state, with the marker hidden. The second call
  // has that state to undo, so the order of the two matters.
  Relayout(0, 0);
  EXPECT_NE(Flags() & layout::kFlashing0, 0u);
  EXPECT_TRUE(IsHidden(Item(view::kCursorMarker0)));
  guest::Write32(entry18 + ui::field::kChannels, 4);
  SetPort(0, take_part::kPlaying, 0, 17);
  Relayout(0, 0);
  EXPECT_EQ(Flags() & layout::kFlashing0, 0u);
  EXPECT_EQ(guest::Read32(entry18 + ui::field::kShapeArg2), 0x1111u);
  // The plain colour is back at once, while the slide's own fade channel is set.
  EXPECT_EQ(guest::Read32(entry18 + ui::field::kColour), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(entry18 + ui::field::kChannels) & 4, 4u)
      << "its own slide fades it again";
  EXPECT_FALSE(IsHidden(Item(view::kCursorMarker0)));
}

TEST_F(RelayoutTest, TheRandomEntryStartsTheDisplayAndKeepsThePickItem) {
  guest::Write8(image::kPickBytes + 3, 0x33);
  SetPort(1, take_part::kPlaying, 0, 0);
  const uint32_t pick = Item(view::kPickItems + view::kSidePickItems);
  // 0x77 differs from the 0x33 stored for entry 3, so the texture byte shows whether the pick item
  // was rewritten. It must survive on entry 0 and change on entry 3.
  guest::Write8(pick + ui::field::kTexture, 0x77);
  Relayout(1, 0);
  EXPECT_NE(Flags() & layout::kRandomCursor1, 0u);
  EXPECT_EQ(guest::Read8(pick + ui::field::kTexture), 0x77);
  EXPECT_EQ(ScreenX(Item(view::kCursorMarker1)), 384);
  SetPort(1, take_part::kPlaying, 0, 3);
  Relayout(1, 0);
  EXPECT_EQ(Flags() & layout::kRandomCursor1, 0u);
  EXPECT_EQ(guest::Read8(pick + ui::field::kTexture), 0x33);
  EXPECT_EQ(ScreenX(Item(view::kCursorMarker1)), 640);
}

TEST_F(RelayoutTest, PastTheSidesFivePickItemsNoPickItemFollowsTheCursor) {
  // Side 0 with five picks made (a saved limit above five): the item after
  // its last pick item is side 1's first.
  guest::Write8(image::kPickBytes + 3, 0x33);
  SetPort(0, take_part::kMultiAll, 0, 3);
  // Pick items are numbered 0..4 within a side, so a count of five leaves no item for the cursor.
  // Index 5 would land on side 1's first item, whose texture would then turn from 0x77 to 0x33.
  SetS(state::kPickCount, 5);
  const uint32_t other = Item(view::kPickItems + view::kSidePickItems);
  guest::Write8(other + ui::field::kTexture, 0x77);
  Relayout(0, 0);
  EXPECT_EQ(guest::Read8(other + ui::field::kTexture), 0x77);
  EXPECT_EQ(V(view::kCounters), 50) << "the rest of the re-layout ran";
}

TEST_F(RelayoutTest, APortOwningNeitherSideOnlyBroadcastsAndTheActorIsMarked) {
  // Ports 0 and 1 own the sides, so port 2 takes part without having a ring to lay out. Its mask
  // must not reach the layout flags either.
  guest::Write32(match_setup::kPortCount, 3);
  SetPort(2, take_part::kPlaying, 0, 3);
  Relayout(2, 0x40004);
  EXPECT_EQ(Flags(), 0u);
  EXPECT_EQ(g_broadcasts.size(), 1u);

  // The address lies inside the scratch block that the fixture zeroes, so the bit checked at +296
  // can only have been set by the call.
  const uint32_t actor = Scratch() + 0x90000;
  guest::Write32(match_setup::kActorTable, actor);
  SetPort(0, take_part::kPlaying, 0, 3);
  Relayout(0, 0);
  EXPECT_EQ(guest::Read8(actor + 296) & 2, 2);
}

}  // namespace
}  // namespace ring_test
