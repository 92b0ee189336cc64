// The option page's preparation, the random-pick display and the flashing
// slots.
#include "tests/game-ring-menu/ring_fixture.h"

// 000678A0 prepares the option page, 00067BC0 shows the random candidate and 00067D20 runs the
// flashing slots.
GUEST_DECLARE(000678A0);
GUEST_DECLARE(00067BC0);
GUEST_DECLARE(00067D20);

namespace ring_test {
namespace {

class DisplayTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    // The picture numbers are 100 plus their index, so a texture of 103 found in an item can be
    // traced straight back to number 3.
    for (uint32_t e = 0; e < kEntries; ++e) guest::Write8(image::kPickBytes + e, 100 + e);
    WriteTable(0x67E88, {0x67D82, 0x67D9D, 0x67E29, 0x67E42});
  }
  // One call handles both sides, choosing them by the layout flags, so a test with both flags set
  // needs a random number for each.
  void Display() { CallCdecl(sub_00067BC0, {view(), 0}, {.ebx = state()}); }
  // Reads the side's first pick item only. Once a pick has been made the candidate goes to a later
  // item, and the test then has to read that one itself.
  uint8_t Shown(uint32_t side) {
    return guest::Read8(Item(view::kPickItems + view::kSidePickItems * side) + ui::field::kTexture);
  }
  void Flash() { CallCdecl(sub_00067D20, {state(), view(), 0}); }
};

TEST_F(DisplayTest, TheRandomDisplayShowsAnUnpickedCandidateAndSideZeroNeverEighteen) {
  guest::Write32(view() + view::kLayout, layout::kRandomCursor0 | layout::kRandomCursor1);
  guest::Write32(image::kEntryArray + 4, kNeverRandom);
  // Both sides draw the same number, so the different results can only come from the rule that
  // keeps one identity away from side 0.
  g_random = {0, 0};
  Display();
  EXPECT_EQ(Shown(0), 103) << "r = 0: the second eligible entry, past identity 18";
  EXPECT_EQ(Shown(1), 102) << "side 1 may show identity 18";
  // Two sides were drawn but only one message goes out.
  ASSERT_EQ(g_broadcasts.size(), 1u);
  EXPECT_EQ(g_broadcasts[0].kind, 9u);

  // With entry 3 already picked, the same draw of 0 that gave 103 before now gives 104.
  SetS(state::kPickCount, 1);
  SetS(state::kPickEntries, 3);
  g_random = {0};
  guest::Write32(view() + view::kLayout, layout::kRandomCursor0);
  Display();
  EXPECT_EQ(guest::Read8(Item(view::kPickItems + 4) + ui::field::kTexture), 104)
      << "the next pick item, skipping the held entry";
}

TEST_F(DisplayTest, PastTheSidesFivePickItemsTheRandomDisplayShowsNothing) {
  // Side 0 with five picks made (a saved limit above five): the item after
  // its last pick item is side 1's first.
  guest::Write32(view() + view::kLayout, layout::kRandomCursor0);
  // Five picks fill side 0's row, so the next index would be side 1's first item. That item must
  // keep its 0, although the draw and the broadcast go on as usual.
  SetS(state::kPickCount, 5);
  for (uint32_t n = 0; n < 5; ++n) SetS(state::kPickEntries + 4 * n, static_cast<int32_t>(n + 1));
  g_random = {0};
  Display();
  EXPECT_EQ(Shown(1), 0);
  EXPECT_EQ(g_random_calls, 1u) << "the candidate is still drawn";
  EXPECT_EQ(g_broadcasts.back().kind, 9u);
}

TEST_F(DisplayTest, WithNothingEligibleTheItemIsLeftAlone) {
  // Starts at 1 and leaves entry 0 visible, so the test also shows that entry 0 is no candidate.
  // With an empty list no random number is drawn.
  for (uint32_t e = 1; e < kEntries; ++e)
    guest::Write32(image::kEntryArray + 4 * e, e | kEntryHidden);
  guest::Write32(view() + view::kLayout, layout::kRandomCursor0);
  Display();
  EXPECT_EQ(Shown(0), 0);
  EXPECT_EQ(g_random_calls, 0u);
}

TEST_F(DisplayTest, ASlotFlashesThirtyThirtyAndTenFramesWaitingOnTheFade) {
  guest::Write32(view() + view::kLayout, layout::kFlashing0);
  const uint32_t it = EntryItem(0, 18);
  // Bit 4 of the channels marks a running colour fade. Nothing advances fades in this test, so
  // faded() clears the bit by hand to stand for the fade's end.
  const auto fading = [&] { return (guest::Read32(it + ui::field::kChannels) & 4) != 0; };
  const auto faded = [&] {
    guest::Write32(it + ui::field::kChannels, guest::Read32(it + ui::field::kChannels) & ~4u);
  };
  Flash();
  EXPECT_TRUE(fading());
  EXPECT_EQ(guest::Read32(it + ui::field::kTargetColour), 0xFFFFFF10u);
  EXPECT_EQ(guest::Read32(it + ui::field::kFadeFrames), 30u);
  // The counter at +24 is side 0's place in the sequence. It went to 1 when the fade began and
  // must stay there however often the function is called.
  for (int i = 0; i < 3; ++i) Flash();
  EXPECT_EQ(V(view::kCounters + 24), 1) << "waits while the fade runs";
  faded();
  // The shape byte for kind 1. It is written into both bytes of the shape argument, so 0x21
  // appears as 0x2121.
  guest::Write8(0x14434C + 1, 0x21);
  Flash();
  EXPECT_EQ(V(view::kCounters + 32), 1) << "kind 1: identity 4 not enabled";
  EXPECT_EQ(guest::Read32(it + ui::field::kShapeArg2), 0x2121u);
  EXPECT_EQ(guest::Read32(it + ui::field::kTargetColour), 0xFFFFFFFFu);
  // The second fade, to full colour, has begun and is still running, so this call only waits.
  Flash();
  EXPECT_EQ(V(view::kCounters + 24), 2);
  faded();
  Flash();
  EXPECT_EQ(V(view::kCounters + 24), 3);
  int held = 0;
  // The bound of 50 keeps a sequence that never returns to its start from hanging the test. Ten
  // calls count down and the eleventh leaves, which makes 11.
  while (V(view::kCounters + 24) == 3 && held < 50) {
    Flash();
    ++held;
  }
  EXPECT_EQ(held, 11) << "ten frames counted down, then back to the start";
  EXPECT_EQ(g_broadcasts.back().kind, 12u);

  // Every kind enabled: the kind stays where it is.
  guest::Write8(kEnableBits, 0x1F);
  SetV(view::kCounters + 24, 1);
  faded();
  Flash();
  EXPECT_EQ(V(view::kCounters + 32), 1);
}

TEST_F(DisplayTest, TheKindSearchStepsPastEveryEnabledKind) {
  // Kinds 0 and 1 test bits 0x4 and 0x8: with both enabled the search from
  // kind 0 passes kind 1 and stops at kind 2.
  guest::Write32(view() + view::kLayout, layout::kFlashing1);
  guest::Write8(kEnableBits, 0x0C);
  // Each kind gets a shape byte of its own, 0x21 plus its number, so the shape argument shows the
  // kind chosen: 0x2323 for kind 2 and 0x2222 for kind 1.
  for (uint32_t kind = 0; kind < 5; ++kind) guest::Write8(0x14434C + kind, 0x21 + kind);
  // Starts side 1 directly at the point where a kind is chosen. Its place is kept at +28 and its
  // kind at +36, four bytes after those of side 0.
  SetV(view::kCounters + 28, 1);
  SetV(view::kCounters + 36, 0);
  Flash();
  EXPECT_EQ(V(view::kCounters + 36), 2);
  EXPECT_EQ(guest::Read32(EntryItem(1, 18) + ui::field::kShapeArg2), 0x2323u);

  // From kind 4 the count wraps to 0 (bit 0x4 set) and goes on to kind 1.
  guest::Write8(kEnableBits, 0x04);
  SetV(view::kCounters + 28, 1);
  SetV(view::kCounters + 36, 4);
  // The first search started a fade on this item; left running, it would make the next call wait
  // instead of searching.
  guest::Write32(EntryItem(1, 18) + ui::field::kChannels, 0);
  Flash();
  EXPECT_EQ(V(view::kCounters + 36), 1);
  EXPECT_EQ(guest::Read32(EntryItem(1, 18) + ui::field::kShapeArg2), 0x2222u);
}

TEST_F(DisplayTest, ThePagePreparationPlacesTheCaptionsAndCountsDown) {
  WriteTable(0x5F6C8, {0x5F103, 0x5F6BE});
  for (uint32_t i = 0; i < 20; ++i) guest::Write8(0x5F6F4 + i, 1);
  guest::Write32(view() + view::kLayout, layout::kForward);
  SetS(state::kCurrentPage, 2);
  SetS(state::kDrivingPort, 1);
  // The caption's picture is looked up by page, so the byte for page 2 is set. The text in the
  // next line is looked up by driving port, so the word for port 1 is set.
  guest::Write8(0x144340 + 2, 7);
  guest::Write32(0x14DC38 + 4, 0xBEEF);
  CallCdecl(sub_000678A0, {0}, {.esi = state(), .edi = view()});
  EXPECT_EQ(guest::Read8(Item(view::kPageCaption0) + ui::field::kTexture), 7);
  EXPECT_EQ(ScreenX(Item(view::kPageCaption1)), 960);
  EXPECT_EQ(guest::Read32(Item(view::kDrivingPortItem) + ui::field::kText), 0xBEEFu);
  EXPECT_EQ(V(view::kCounters + 8), 40);
  EXPECT_EQ(g_broadcasts.back().kind, 5u);

  // The second call runs with the forward flag clear. After both calls the page that was set to 2
  // must read 0.
  guest::Write32(view() + view::kLayout, 0);
  CallCdecl(sub_000678A0, {0}, {.esi = state(), .edi = view()});
  EXPECT_EQ(S(state::kCurrentPage), 0);
}

}  // namespace
}  // namespace ring_test
