// The side placement and the footer bars.
#include <bit>
#include <cmath>

#include "game/overlay/overlay.h"
#include "runtime/cpu/dispatch.h"
#include "tests/game-ring-menu/ring_fixture.h"

namespace ring_test {
namespace {

// Tests two drawing steps: sub_00060B80, which places the rings, markers and pick items of both
// sides, and sub_0005F730, which puts the footer bars on an overlay layer. For the placement, the
// mode selects a ring block that settles the direction of the walk and the mirrored side, and each
// side then starts from its port's cursor. SlotOrder turns the resulting x positions back into a
// list of entries. For the footer, the state's step and flags and the mode decide the bars, which
// LayerFourBars reads back from the layer's list.
constexpr uint32_t kRingBlocks[] = {0x60BA4, 0x60BCE, 0x60BE7};
// As a float this pattern is about 1.5e16, far from a slot position, so a field that still holds
// it was not written.
constexpr uint32_t kUntouched = 0x5A5A5A5A;

class PlacementTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    // Modes 2..9: 2 counts playing ports, 3 forward, 4 staged, the rest forward.
    WriteTable(0x61E18, {kRingBlocks[0], kRingBlocks[1], kRingBlocks[2], kRingBlocks[1],
                         kRingBlocks[1], kRingBlocks[1], kRingBlocks[1], kRingBlocks[1]});
    WriteTable(0x61E38, {0x60C00, 0x60C10, 0x60C20, 0x60C30, 0x60C40, 0x60C50, 0x60C60, 0x60C70});
    // Ring slot k has x = k + 1 in both position tables.
    for (uint32_t k = 0; k < kEntries; ++k) {
      guest::WriteF32(kRingTable1 + kSlotBytes * k, static_cast<float>(k + 1));
      // Both tables get the same positions, so SlotOrder can read the result whichever of them the
      // mode uses.
      guest::WriteF32(kRingTable4 + kSlotBytes * k, static_cast<float>(k + 1));
      guest::Write32(kRingShadeTable + 4 * k, 0x1000 + k);
    }
    SetPort(0, take_part::kPlaying, 0, 3);
    SetPort(1, take_part::kPlaying, 0, 3);
  }
  void Place() { CallCdecl(sub_00060B80, {state(), view(), 0x77}); }
  // The entries in the order of the ring slots their items took.
  std::vector<uint32_t> SlotOrder(uint32_t side) {
    // 99 marks a slot that no entry took. Those at the end are trimmed below, while one in the
    // middle stays and shows up as a gap.
    std::vector<uint32_t> order(kEntries, 99);
    for (uint32_t e = 0; e < kEntries; ++e) {
      const uint32_t it = EntryItem(side, e);
      if (guest::Read32(it + ui::field::kPositionX) == kUntouched) continue;
      // Range-checked as a float: a hidden item's x is far outside any int.
      const float x = std::fabs(PosX(it));
      if (x >= 1.0f && x < static_cast<float>(kEntries + 1))
        order[static_cast<uint32_t>(x) - 1] = e;
    }
    while (!order.empty() && order.back() == 99) order.pop_back();
    // Slot k is x - 1, so the list starts with the entry under the cursor.
    return order;
  }
};

TEST_F(PlacementTest, EachSideWalksTheRingFromItsCursorPastHiddenEntries) {
  // With entries 7 and 18 hidden, 17 of the 19 remain, and they must fill slots 0 to 16 without a
  // gap.
  guest::Write32(image::kEntryArray + 4 * 7, 7 | kEntryHidden);
  guest::Write32(image::kEntryArray + 4 * 18, 18 | kEntryHidden);
  for (uint32_t s = 0; s < 2; ++s)
    for (uint32_t e : {7u, 18u})
      guest::Write32(EntryItem(s, e) + ui::field::kPositionX, kUntouched);

  guest::Write32(match_setup::kMode, 3);  // forward
  Place();
  EXPECT_EQ(SlotOrder(0),
            (std::vector<uint32_t>{3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 1, 2}));
  EXPECT_GT(PosX(EntryItem(0, 3)), 0.0f);
  EXPECT_LT(PosX(EntryItem(1, 3)), 0.0f) << "side 1 is mirrored";
  // Entry 4 is second in the walk from 3, so it takes the shade of slot 1.
  EXPECT_EQ(guest::Read32(EntryItem(0, 4) + ui::field::kColour), 0x1001u);
  EXPECT_EQ(guest::Read32(EntryItem(1, 0) + ui::field::kShapeArg2), 0x1313u);
  EXPECT_EQ(guest::Read32(EntryItem(0, 7) + ui::field::kPositionX), kUntouched);

  // Layout flags stay in the view between calls, so the forward placement's flags must be cleared
  // before the staged one.
  guest::Write32(view() + view::kLayout, 0);
  guest::Write32(match_setup::kMode, 4);  // staged: backward
  Place();
  // The backward walk goes from 0 round to 18, which is hidden, and so continues at 17; entry 7 is
  // passed over between 8 and 6.
  EXPECT_EQ(SlotOrder(0),
            (std::vector<uint32_t>{3, 2, 1, 0, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 6, 5, 4}));
  EXPECT_LT(PosX(EntryItem(0, 3)), 0.0f) << "side 0 is mirrored";
  EXPECT_EQ(g_broadcasts.size(), 2u);
  EXPECT_EQ(g_broadcasts.back().message, 0x40000u);
  EXPECT_EQ(g_broadcasts.back().kind, 0u);
}

TEST_F(PlacementTest, AConfirmedSideIsHiddenWithItsPickItemOnThePanel) {
  guest::Write32(match_setup::kMode, 3);
  // The flags word is the first field of a port record, so no offset is added.
  guest::Write16(match_setup::PortRecord(1), match_setup::port_flag::kPickConfirmed);
  Place();
  EXPECT_NE(guest::Read32(view() + view::kLayout) & layout::kConfirmed1, 0u);
  for (uint32_t m = 0; m < 3; ++m) EXPECT_TRUE(IsHidden(Item(view::kCentreMarker + 12 + 4 * m)));
  for (uint32_t e = 0; e < kEntries; ++e) EXPECT_TRUE(IsHidden(EntryItem(1, e))) << e;
  EXPECT_FALSE(IsHidden(EntryItem(0, 3)));
  EXPECT_EQ(ScreenX(Item(view::kPickItems + 20)), 520);
  EXPECT_EQ(ScreenY(Item(view::kPickItems + 20)), 405);
  // Side 0 has not confirmed, so its pick item stays at its ring position and not at the panel
  // position checked at the end.
  EXPECT_EQ(ScreenX(Item(view::kPickItems)), 224);
  EXPECT_EQ(ScreenY(Item(view::kPickItems)), 312);
  EXPECT_TRUE(IsHidden(Item(view::kCursorMarker1)));
  EXPECT_EQ(ScreenX(Item(view::kSideBadge + 4)), 520);

  // Layout flags and port 1's mark are both cleared, so the second placement sees side 0 as the
  // one confirmed side.
  guest::Write32(view() + view::kLayout, 0);
  guest::Write16(match_setup::PortRecord(1), 0);
  guest::Write16(match_setup::PortRecord(0), match_setup::port_flag::kPickConfirmed);
  Place();
  // 120 and 520 lie equally far from x = 320, so the two panels are mirror images.
  EXPECT_EQ(ScreenX(Item(view::kPickItems)), 120);
  EXPECT_EQ(ScreenY(Item(view::kPickItems)), 405);
}

TEST_F(PlacementTest, ASideOnTheRandomEntryShowsTheRandomMarker) {
  guest::Write32(match_setup::kMode, 3);
  SetPort(1, take_part::kPlaying, 0, 0);
  Place();
  const uint32_t marker = Item(view::kCursorMarker1);
  EXPECT_NE(guest::Read32(view() + view::kLayout) & layout::kRandomCursor1, 0u);
  EXPECT_EQ(guest::Read8(marker + ui::field::kTexture), 17);
  EXPECT_EQ(guest::Read8(marker + ui::field::kPalette), 17);
  EXPECT_EQ(ScreenX(marker), 384);
  EXPECT_EQ(Int(marker + ui::field::kWidth), 256);
}

TEST_F(PlacementTest, ModesOutsideTheTableTakeTheStagedRing) {
  // The ring table covers modes 2 to 9, so mode 12 must be caught before the jump.
  guest::Write32(match_setup::kMode, 12);
  Place();
  EXPECT_EQ(guest::Read32(view() + view::kLayout) & layout::kForward, 0u);
  EXPECT_EQ(SlotOrder(0).front(), 3u);
  EXPECT_EQ(V(view::kSidePort), 0);
  EXPECT_EQ(V(view::kSidePort + 4), 1);
}

TEST_F(PlacementTest, TheSideZeroMirrorEntryFinishesTheRoutineFromItsFrame) {
  guest::Write32(match_setup::kMode, 3);
  guest::WriteF32(EntryItem(0, 2) + ui::field::kPositionX, 5.0f);
  const uint32_t top = ctx().esp;
  guest::Push(ctx(), 0x77);
  guest::Push(ctx(), view());
  guest::Push(ctx(), state());
  guest::Push(ctx(), guest::kReturnMarker);
  // Frame: ring, cursors 3 and 3, side 2 (done), walk words.
  for (uint32_t w : {0u, 0u, 0u, 2u, 3u, 3u, kRingTable4}) guest::Push(ctx(), w);
  x86_icall(ctx(), kernel::g_base, 0x6191D);
  EXPECT_EQ(ctx().esp, top - 12) << "the ret pops the return address; the caller the arguments";
  EXPECT_EQ(ctx().eax, 0u);
  // Finishing from this entry negates the x of side 0's items, so 5 becomes -5.
  EXPECT_EQ(PosX(EntryItem(0, 2)), -5.0f);
  EXPECT_EQ(g_broadcasts.size(), 1u);
}

// The fields of one overlay item that the footer sets, with sizes as stored in guest memory; the
// defaulted comparison lets whole lists be checked at once.
struct Bar {
  uint16_t flags, picture;
  uint8_t shade;
  int16_t x, y, w, h;
  bool operator==(const Bar&) const = default;
};

// Follows the list of layer 4 from its head, four words into the head table, through the link in
// the first word of each item until it is 0. It also checks that bytes 28 and 29 of each item are
// 0.
std::vector<Bar> LayerFourBars() {
  std::vector<Bar> out;
  for (uint32_t it = guest::Read32(game::overlay::kLayerHeads + 16); it != 0;
       it = guest::Read32(it)) {
    out.push_back({guest::Read16(it + 4), guest::Read16(it + 14), guest::Read8(it + 30),
                   static_cast<int16_t>(guest::Read16(it + 8)),
                   static_cast<int16_t>(guest::Read16(it + 10)),
                   static_cast<int16_t>(guest::Read16(it + 16)),
                   static_cast<int16_t>(guest::Read16(it + 18))});
    EXPECT_EQ(guest::Read8(it + 29), 0);
    EXPECT_EQ(guest::Read8(it + 28), 0);
  }
  return out;
}

// The input words and the bars they must produce, in list order; an empty list means the footer
// draws nothing.
struct FooterCase {
  int32_t step;
  uint32_t flags, mode;
  std::vector<Bar> bars;
};

class FooterTest : public RingTest {};

TEST_F(FooterTest, BarsFollowTheStepAndFlags) {
  const FooterCase cases[] = {
      {0, 0, 3, {{0, 0x69, 11, 32, 416, 128, 16}, {0x100, 0x69, 13, 308, 424, 272, 16}}},
      {0,
       1,
       3,
       {{0, 0x69, 11, 32, 416, 128, 16},
        {0x100, 0x69, 13, 308, 424, 272, 16},
        {0, 0x69, 12, 456, 416, 152, 16}}},
      {0, 0x40, 3, {{0, 0x69, 11, 96, 416, 128, 16}, {0, 0x69, 13, 272, 416, 272, 16}}},
      {2, 0, 3, {{0x100, 0x69, 11, 320, 424, 128, 16}}},
      {2, 1, 3, {{0, 0x69, 11, 128, 416, 128, 16}, {0, 0x69, 12, 360, 416, 152, 16}}},
      {2, 1, 5, {}},
      {2, 0, 6, {}},
  };
  for (const FooterCase& c : cases) {
    // Items from the case before would stay in the list. Head and tail must be cleared together,
    // or a new bar could be linked behind an old one and not be found from the head.
    guest::Write32(game::overlay::kLayerHeads + 16, 0);
    guest::Write32(game::overlay::kLayerTails + 16, 0);
    SetS(state::kStep, c.step);
    guest::Write32(state() + state::kFlags, c.flags);
    guest::Write32(match_setup::kMode, c.mode);
    // The result is 1 in the cases without bars as well, so it does not tell whether something was
    // drawn.
    EXPECT_EQ(CallCdecl(sub_0005F730, {state(), 0, 0}), 1u);
    EXPECT_EQ(LayerFourBars(), c.bars)
        << "step " << c.step << " flags " << c.flags << " mode " << c.mode;
  }
}

TEST_F(FooterTest, NothingIsDrawnWhileTheListsAreSuppressed) {
  guest::Write32(game::overlay::kDisplaySuppress, 1);
  guest::Write32(game::overlay::kLayerHeads + 16, 0);
  EXPECT_EQ(CallCdecl(sub_0005F730, {state(), 0, 0}), 1u);
  EXPECT_TRUE(LayerFourBars().empty());
  // The pool word staying 0 shows that no sprite was taken, so suppression acts before allocation
  // and not just before linking.
  EXPECT_EQ(guest::Read32(sprite_pool()), 0u);
}

}  // namespace
}  // namespace ring_test
