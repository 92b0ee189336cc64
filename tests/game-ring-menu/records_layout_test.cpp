// The duplicate-pick check and the ring layout.
#include <bit>

#include "game/ring_menu/items.h"
#include "runtime/cpu/dispatch.h"
#include "tests/game-ring-menu/ring_fixture.h"

namespace ring_test {
namespace {

// Fills the shade table before a run, so a word that still holds it is a slot the layout did not
// write. No shade expected in these tests equals it.
constexpr uint32_t kSentinel = 0xDEADBEEF;

// Port 0 owns side 0 and port 1 owns side 1, and both refusal items start hidden, so a visible one
// means the routine showed it.
class DuplicateTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    SetV(view::kSidePort, 0);
    SetV(view::kSidePort + 4, 1);
    guest::Write32(Item(view::kRefusal) + ui::field::kFlags, ui::flag::kHidden);
    guest::Write32(Item(view::kRefusal + 4) + ui::field::kFlags, ui::flag::kHidden);
  }
  // The port goes on the stack, but the two records go in registers: the view in eax and the state
  // in ecx.
  void Check(uint32_t port) { CallCdecl(sub_0005E730, {port}, {.eax = view(), .ecx = state()}); }
  // Each call also checks that the side's refusal item is visible exactly when its flag is set, so
  // a routine that updates only one of the two fails here.
  bool Refused(uint32_t side) {
    const uint32_t flag = side == 0 ? layout::kRefused0 : layout::kRefused1;
    const bool flagged = (guest::Read32(view() + view::kLayout) & flag) != 0;
    EXPECT_EQ(flagged, !IsHidden(Item(view::kRefusal + 4 * side)));
    return flagged;
  }
  // Writes the first n columns of the port's row and then the count. Columns past n keep their old
  // values, so Hold(p, {}) empties a port by its count alone.
  void Hold(uint32_t p, std::initializer_list<std::pair<int32_t, int32_t>> picks) {
    uint32_t n = 0;
    for (auto [index, toggle] : picks) {
      SetS(state::kPickEntries + state::kPickRow * p + 4 * n, index);
      SetS(state::kPickToggles + state::kPickRow * p + 4 * n, toggle);
      ++n;
    }
    SetS(state::kPickCount + 4 * p, static_cast<int32_t>(n));
  }
};

TEST_F(DuplicateTest, SinglePickForbidsTheConfirmedEntryOnlyWithTheSameToggle) {
  SetPort(0, take_part::kPlaying, 0, 6, 0);
  SetPort(1, take_part::kPlaying, 1, 6, 0);
  guest::Write32(view() + view::kLayout, layout::kConfirmed1);
  Check(0);
  EXPECT_TRUE(Refused(0));
  EXPECT_FALSE(Refused(1)) << "side 1 itself is not checked while side 0 is free";

  // The refusal from the first check is still set here, so the second check has to clear the flag
  // and hide the item again, not merely leave them unset.
  SetPort(0, take_part::kPlaying, 0, 6, 1);
  Check(0);
  EXPECT_FALSE(Refused(0));
}

TEST_F(DuplicateTest, NoConfirmedSideChangesNothing) {
  SetPort(0, take_part::kPlaying, 0, 6, 0);
  SetPort(1, take_part::kPlaying, 0, 6, 0);
  // The refusal is set by hand. With neither side confirmed, the check must keep it as it is, flag
  // and item alike, instead of recomputing it.
  guest::Write32(view() + view::kLayout, layout::kRefused0);
  Show(Item(view::kRefusal));
  Check(0);
  EXPECT_EQ(guest::Read32(view() + view::kLayout), layout::kRefused0);
  EXPECT_FALSE(IsHidden(Item(view::kRefusal)));
}

TEST_F(DuplicateTest, MultiPickRefusesOwnEntriesAnyToggleAndOthersWithTheSameToggle) {
  SetPort(0, take_part::kMultiPlaying, 0, 6, 0);
  SetPort(1, take_part::kMultiPlaying, 0, 9, 0);
  Hold(1, {{6, 1}});
  Check(0);
  EXPECT_FALSE(Refused(0)) << "another port holds entry 6 with the other toggle";
  // Only port 0's toggle changes. Its cursor on entry 6 now matches port 1's pick {6, 1} in both
  // values, so the same check turns into a refusal.
  guest::Write32(PortWord(state(), state::kToggle, 0), 1);
  Check(0);
  EXPECT_TRUE(Refused(0));

  // Port 1 is emptied first, so the next refusal can come only from port 0's own pick. That pick
  // has toggle 0 while port 0's toggle is still 1.
  Hold(1, {});
  Hold(0, {{6, 0}});
  Check(0);
  EXPECT_TRUE(Refused(0)) << "a port may not take what it holds, whatever the toggle";

  // A port without picks is skipped even with rows written.
  Hold(0, {});
  // The row holds exactly what port 0 points at, entry 6 with toggle 1, while port 1's count is 0.
  // A search that read the row without the count would refuse.
  SetS(state::kPickEntries + state::kPickRow * 1, 6);
  SetS(state::kPickToggles + state::kPickRow * 1, 1);
  Check(0);
  EXPECT_FALSE(Refused(0));
  EXPECT_FALSE(Refused(1));
}

TEST_F(DuplicateTest, ASideWithoutAPortIsLeftAlone) {
  SetPort(0, take_part::kPlaying, 1, 6, 0);
  SetV(view::kSidePort + 4, -1);
  guest::Write32(view() + view::kLayout, layout::kConfirmed0 | layout::kConfirmed1);
  Check(0);
  EXPECT_EQ(guest::Read32(view() + view::kLayout), layout::kConfirmed0 | layout::kConfirmed1);
  // Port -1 is the same word as side 1's empty owner. Nothing is expected of the records
  // afterwards; the call only has to return.
  Check(0xFFFFFFFF);
}

class LayoutTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    // Slots() finds the end of the written shades by the first sentinel, so the whole table has to
    // be filled before each run whose slots are counted.
    for (uint32_t i = 0; i < kEntries; ++i) guest::Write32(kRingShadeTable + 4 * i, kSentinel);
    guest::WriteF32(0x144734, 4.0f);
  }
  void Lay() { CallCdecl(sub_0005F930, {}, {.eax = state()}); }
  // Counts shades from slot 0 up to the first sentinel. Shades from an earlier run count too, so a
  // run with fewer slots needs the table refilled first.
  static uint32_t Slots() {
    uint32_t n = 0;
    while (n < kEntries && guest::Read32(kRingShadeTable + 4 * n) != kSentinel) ++n;
    return n;
  }
  // Hides entries until `count` of the ungated ones among 0..17 stay visible.
  static void KeepVisible(uint32_t count) {
    // Five of the 18 entries are skipped, which leaves 13 to keep or hide. KeepVisible(3) keeps 0,
    // 1 and 2, and the last entry then makes four slots. It only ever hides, so a second call can
    // lower the number but not raise it.
    for (uint32_t e = 0; e < kLastEntry; ++e) {
      if (e == 4 || e == 5 || e == 7 || e == 9 || e == 15) continue;
      if (count > 0)
        --count;
      else
        guest::Write32(image::kEntryArray + 4 * e, e | kEntryHidden);
    }
  }
};

TEST_F(LayoutTest, EnableBitsClearHideTheGatedEntriesAndPages) {
  guest::Write8(kEnableBits, 0);
  guest::Write32(image::kEntryArray + 4 * 5, 5 | kEntryHidden);
  // Entry 4 is written visible, so its hidden bit after the run can only come from the layout.
  // Entry 5 is written hidden to show that the layout does not touch it.
  guest::Write32(image::kEntryArray + 4 * 4, 4);
  Lay();
  for (uint32_t e : {4u, 7u, 9u, 15u}) EXPECT_NE(Entry(e) & kEntryHidden, 0u) << e;
  for (uint32_t p : {8u, 9u, 10u}) EXPECT_NE(Page(p) & kEntryHidden, 0u) << p;
  EXPECT_NE(Entry(5) & kEntryHidden, 0u) << "entry 5's bit is left as it was";
  EXPECT_EQ(Page(7) & kEntryHidden, 0u);
  EXPECT_EQ(Entry(kLastEntry) & kEntryHidden, 0u);
  // Entries 0..17 less the gated 4, 5, 7, 9 and 15 give 13, and the last entry adds one.
  EXPECT_EQ(Slots(), 14u) << "13 counted entries and the last one";

  guest::Write8(kEnableBits, 0x1F);
  // Entry 5 is made visible by hand, because the layout was just shown to leave its bit alone. The
  // other gated entries must be shown again by the run itself.
  guest::Write32(image::kEntryArray + 4 * 5, 5);
  Lay();
  for (uint32_t e : {4u, 7u, 9u, 15u}) EXPECT_EQ(Entry(e) & kEntryHidden, 0u) << e;
  for (uint32_t p : {8u, 9u, 10u}) EXPECT_EQ(Page(p) & kEntryHidden, 0u) << p;
}

TEST_F(LayoutTest, AFullRingDropsTheLastEntryAndOneSlot) {
  guest::Write8(kEnableBits, 0x1F);
  Lay();
  EXPECT_NE(Entry(kLastEntry) & kEntryHidden, 0u);
  EXPECT_EQ(Slots(), 17u) << "a count of 18 gives 17 slots";

  // Without this refill the 17 shades of the first run would count towards the second result.
  for (uint32_t i = 0; i < kEntries; ++i) guest::Write32(kRingShadeTable + 4 * i, kSentinel);
  // Hiding one ordinary entry lowers the count from 18 to 17, which is what brings the last entry
  // back into the ring.
  guest::Write32(image::kEntryArray + 4 * 2, 2 | kEntryHidden);
  Lay();
  EXPECT_EQ(Entry(kLastEntry) & kEntryHidden, 0u);
  EXPECT_EQ(Slots(), 18u) << "a count of 17 gives 18";
}

// Four slots have a half of 2, so each step is (255 - 55) / 2 = 100. The colour bytes go 255, 155,
// 55 and back to 155, which is FF, 9B, 37, 9B, while the low byte stays FF.
TEST_F(LayoutTest, ShadesRampDownToTheMiddleAndBack) {
  guest::Write8(kEnableBits, 0);
  KeepVisible(3);
  Lay();
  ASSERT_EQ(Slots(), 4u);
  EXPECT_EQ(guest::Read32(kRingShadeTable + 0), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(kRingShadeTable + 4), 0x9B9B9BFFu);
  EXPECT_EQ(guest::Read32(kRingShadeTable + 8), 0x373737FFu);
  EXPECT_EQ(guest::Read32(kRingShadeTable + 12), 0x9B9B9BFFu);
}

TEST_F(LayoutTest, FewSlotsAreAllComputedAndOneSlotStaysWhite) {
  guest::Write8(kEnableBits, 0);
  // Two kept entries and the last one make three slots, so slot 3 is the first that must stay
  // untouched in all four tables.
  KeepVisible(2);
  for (uint32_t t : {kRingTable1, kRingTable2, kRingTable3, kRingTable4})
    for (uint32_t i = 0; i < 4; ++i) guest::Write32(t + kSlotBytes * i, kSentinel);
  guest::WriteF32(0x140BE8, 1.0f);
  guest::WriteF32(0x142AAC, 1.0f);
  guest::WriteF32(0x144704, 1.0f);
  guest::WriteF32(0x1446EC, 1.0f);
  Lay();
  for (uint32_t t : {kRingTable1, kRingTable2, kRingTable3, kRingTable4}) {
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(guest::Read32(t + kSlotBytes * i), kSentinel);
    EXPECT_EQ(guest::Read32(t + kSlotBytes * 3), kSentinel);
  }

  // One visible slot has no half to darken towards (no division by zero).
  for (uint32_t i = 0; i < kEntries; ++i) guest::Write32(kRingShadeTable + 4 * i, kSentinel);
  // Entries 0 and 1, kept by the first call, are hidden as well, which leaves the last entry alone
  // in the ring.
  KeepVisible(0);
  Lay();
  EXPECT_EQ(Slots(), 1u);
  EXPECT_EQ(guest::Read32(kRingShadeTable), 0xFFFFFFFFu);
}

// A sine table whose entry i holds i shows which entries the layout reads.
class GoldenTest : public LayoutTest {
 protected:
  // With sine[i] = i, a result shows which indices were read. The small constants are exact in
  // binary, so the expected values can be worked out by hand without rounding.
  void SetUp() override {
    LayoutTest::SetUp();
    for (uint32_t i = 0; i < 16384; ++i) guest::WriteF32(sines() + 4 * i, static_cast<float>(i));
    guest::Write8(kEnableBits, 0);
    KeepVisible(3);  // d = 4: the angle step is 4 / 4 = 1
    guest::WriteF32(0x143098, 4096.0f);
    guest::WriteF32(0x141AB4, 0.25f);
    guest::WriteF64(0x13FD10, 0.5);
    guest::WriteF32(0x142AAC, 2.0f);
    guest::WriteF32(0x13FC68, 1.0f);
    guest::WriteF32(0x144710, 10.0f);
    guest::WriteF32(0x14470C, 100.0f);
    guest::WriteF32(0x144714, 3.0f);
    guest::WriteF32(0x13FD00, 1.0f);
    guest::WriteF32(0x140BE8, 1.0f);
    guest::WriteF32(0x144724, 7.0f);
    guest::WriteF32(0x142688, 2.0f);
    guest::WriteF32(0x14472C, 1.0f);
    guest::WriteF32(0x144728, 1.0f);
    guest::WriteF32(0x144718, 5.0f);
  }
  static float At(uint32_t table, uint32_t slot, uint32_t c) {
    return guest::ReadF32(table + kSlotBytes * slot + 4 * c);
  }
};

// The table covers a turn in 16384 entries, so the negated angle 1024 reads 16384 - 1024 = 15360.
// A quarter turn on is 15360 + 4096 = 19456, which wraps to 3072. The first value is then 15104 *
// 2 - (3072 * 1 + 10) = 27126.
TEST_F(GoldenTest, SlotOneReadsTheNegatedAnglesAndTheirQuarterTurns) {
  Lay();
  // Slot 1: S1 = sine[15104], S2 = S3 = S6 = sine[15360], T2 = T4 = T5 = T6 = sine[3072].
  EXPECT_EQ(At(kRingTable1, 1, 0), 27126.0f);
  EXPECT_EQ(At(kRingTable1, 1, 1), 12388.5f);
  EXPECT_EQ(At(kRingTable1, 1, 2), 43008.0f);
  EXPECT_EQ(At(kRingTable4, 1, 0), 21241.0f);
  EXPECT_EQ(At(kRingTable4, 1, 1), 12295.5f);
  EXPECT_EQ(At(kRingTable4, 1, 2), 12283.0f);
}

TEST_F(GoldenTest, SinglePrecisionRoundsEveryStep) {
  // These three replace exact constants. 1.1, 0.3 and 1.3 have no exact binary form, so the result
  // depends on where the rounding takes place.
  guest::WriteF32(0x142AAC, 1.1f);
  guest::WriteF32(0x144710, 0.3f);
  guest::WriteF32(0x13FC68, 1.3f);
  const float single = 15104.0f * 1.1f - (3072.0f * 1.3f + 0.3f);
  // The first product is rounded to float before the subtraction, while the rest stays in double
  // until the final store. Dropping the inner cast would model a different order of rounding.
  const float wide = static_cast<float>(
      static_cast<double>(static_cast<float>(static_cast<double>(15104.0f) * 1.1f)) -
      (3072.0 * static_cast<double>(1.3f) + static_cast<double>(0.3f)));
  // If both formulas gave the same float, the two expectations below would pass whatever precision
  // the routine used.
  ASSERT_NE(single, wide) << "the goldens must tell the precisions apart";
  Lay();
  EXPECT_EQ(At(kRingTable1, 1, 0), wide);
  // Clears the x87 precision control bits (8 and 9), which selects 24-bit results, and leaves the
  // exceptions masked.
  ctx().fpu_control = 0x007F;
  Lay();
  EXPECT_EQ(At(kRingTable1, 1, 0), single);
}

TEST_F(LayoutTest, TheShadeLoopEntryPointFinishesTheRoutineFromItsFrame) {
  // The routine's frame as the shade loop finds it: d = 4, i = 1, h = 2,
  // q = 100, g = 100; then the return address.
  const uint32_t top = ctx().esp;
  guest::Push(ctx(), guest::kReturnMarker);
  // The last word pushed ends up on top, so the routine finds d = 4 at esp, i = 1 above it and h =
  // 2 at esp + 20. The return marker lies above all eight words and must be pushed first.
  for (uint32_t w : {100u, 100u, 2u, 0u, 0u, 0u, 1u, 4u}) guest::Push(ctx(), w);
  // Enters the routine by address in the middle of its body, so none of its opening code runs and
  // the frame built above is all it has.
  x86_icall(ctx(), kernel::g_base, 0x60B3D);
  EXPECT_EQ(ctx().esp, top) << "the entry's ret leaves to the routine's caller";
  EXPECT_EQ(guest::Read32(kRingShadeTable), kSentinel) << "slot 0 was done before";
  EXPECT_EQ(guest::Read32(kRingShadeTable + 4), 0x9B9B9BFFu);
  EXPECT_EQ(guest::Read32(kRingShadeTable + 8), 0x373737FFu);
  EXPECT_EQ(guest::Read32(kRingShadeTable + 12), 0x9B9B9BFFu);
}

}  // namespace
}  // namespace ring_test
