// The drum: slot tables, the entry walk, dimmed colours and the placing,
// moving and fading routines.
#include <gmock/gmock.h>

#include "tests/game-frontend/screen_fixture.h"

namespace frontend_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;
namespace drum = frontend::drum;

// Runs the drum's guest routines and compares what they leave in the slot tables and in the two
// elements of an entry. Slots count from the cursor, with slot 0 in the middle.
class Drum : public ScreenTest {
 protected:
  // Reads n slots whatever the stored count is, so a caller can also look past it. A shift of 16
  // leaves the whole part of a 16.16 row.
  static std::vector<uint32_t> Table(uint32_t table, uint32_t n, uint32_t shift = 0) {
    std::vector<uint32_t> out;
    for (uint32_t s = 0; s < n; ++s) out.push_back(drum::Slot(table, s) >> shift);
    return out;
  }
  // The cursor has to be stored first, because the walk starts from it. Placing also recounts the
  // drum for the current unlocks, and it takes the record in ebx, not on the stack.
  void Place(uint32_t cursor) {
    SetCursor(cursor);
    CallCdecl(sub_00083B70, {}, {.ebx = record_});
  }
  // The slot entry i takes: its text element's y.
  uint32_t YOf(uint32_t entry) const { return Get(Text(entry), field::kY) >> 16; }
  // Divides the three colour bytes one by one so that no remainder spills into the next byte, then
  // puts alpha in the low byte: 0xC08040FF with divisor 2 and alpha 128 gives 0x60402080.
  static uint32_t Scaled(uint32_t c, uint32_t divisor, uint32_t alpha) {
    return ((c >> 24) / divisor) << 24 | (((c >> 16) & 0xFF) / divisor) << 16 |
           (((c >> 8) & 0xFF) / divisor) << 8 | alpha;
  }
};

TEST_F(Drum, SlotTablesForEveryCount) {
  Unlock(0, 0);
  CallCdecl(sub_00083540);
  EXPECT_EQ(guest::Read32(drum::kCount), 8u);
  // Slots 1 to 3 run down from the middle row 330. Slot 4 is back at 330 with alpha 0, and slots 5
  // to 7 come in from above at 295, 304 and 313.
  EXPECT_THAT(Table(drum::kFirstY, 8, 16), ElementsAre(330, 352, 369, 378, 330, 295, 304, 313));
  EXPECT_THAT(Table(drum::kFirstAlpha, 8), ElementsAre(255, 128, 64, 0, 0, 0, 64, 128));
  EXPECT_THAT(Table(drum::kHeight, 8), ElementsAre(20, 15, 7, 7, 7, 7, 7, 15));
  EXPECT_THAT(Table(drum::kSecondY, 8, 16), ElementsAre(340, 360, 373, 382, 330, 298, 307, 320));
  EXPECT_THAT(Table(drum::kSecondAlpha, 8), ElementsAre(255, 128, 64, 0, 0, 0, 64, 128));
  EXPECT_THAT(Table(drum::kFirstY, 11, 16)[10], 313u) << "slots past the count keep the full drum";

  // The unlock word and the two low bits add one entry apiece to the basic eight, so word 1 with
  // bits 3 gives 8 + 1 + 2 = 11.
  for (const auto& [word, bits, n] : {std::tuple{1u, 0u, 9u}, {0u, 2u, 9u}, {1u, 3u, 11u}}) {
    Unlock(word, static_cast<uint8_t>(bits));
    CallCdecl(sub_00083540);
    EXPECT_EQ(guest::Read32(drum::kCount), n);
    // The upper rows are tied to the end of the drum: slot n - 1 is at 313 and slot n - 4 at 330
    // for any of these counts.
    EXPECT_EQ(drum::Slot(drum::kFirstY, n - 1) >> 16, 313u);
    EXPECT_EQ(drum::Slot(drum::kFirstY, n - 4) >> 16, 330u);
  }
}

TEST_F(Drum, TheWalkWrapsAndPassesOverHiddenEntries) {
  // With eleven entries shown, slot s holds entry (10 + s) % 11.
  Place(10);
  EXPECT_EQ(YOf(10), 330u);
  EXPECT_EQ(YOf(0), 352u) << "slot 1";
  EXPECT_EQ(YOf(9), 313u) << "slot 10";

  Unlock(0, 0);
  // Entries 7 to 9 are hidden, so from 6 the walk gives slot 1 to entry 10, slots 2 to 6 to
  // entries 0 to 4 and slot 7 to entry 5. Entry 3 is therefore slot 5, whose alpha is 0.
  Place(6);
  EXPECT_EQ(YOf(10), 352u) << "slot 1 after 7, 8 and 9";
  EXPECT_EQ(YOf(5), 313u) << "slot 7, the last of eight";
  EXPECT_EQ(Get(Text(6), field::kText), 0x300000u + 16 * 6);
  EXPECT_EQ(Get(Text(6), field::kHeight), 20u);
  EXPECT_EQ(Get(Text(6), field::kWidth), 20u);
  EXPECT_EQ(Get(Text(6), field::kColour), 0xFFFFFFFFu);
  EXPECT_EQ(Get(Text(3), field::kColour), 0xFFFFFF00u);
}

TEST_F(Drum, SecondElementsAreHalvedNextToTheMiddleAndThirdedFurtherOut) {
  Place(0);
  EXPECT_EQ(Get(Second(0), field::kColour), EntryColour(0));
  EXPECT_EQ(Get(Second(1), field::kColour), Scaled(EntryColour(1), 2, 128));
  EXPECT_EQ(Get(Second(2), field::kColour), Scaled(EntryColour(2), 3, 64));
  EXPECT_EQ(Get(Second(9), field::kColour), Scaled(EntryColour(9), 3, 64));
  EXPECT_EQ(Get(Second(10), field::kColour), Scaled(EntryColour(10), 2, 128));
  EXPECT_EQ(Get(Second(0), field::kTrackCursor), centre_track_);
  EXPECT_EQ(Get(Second(4), field::kTrackCursor), other_track_);
  EXPECT_EQ(Get(Second(4), field::kY), 330u << 16);
}

TEST_F(Drum, AMoveAimsEveryElementAndColoursTheMiddleAtOnce) {
  Place(0);
  SetCursor(1);
  // Read before the move, as the proof that an element outside the middle gets a new target but
  // keeps its present colour.
  const uint32_t old_colour = Get(Second(2), field::kColour);
  CallCdecl(sub_00083D40, {}, {.ebx = record_});
  EXPECT_EQ(Get(Second(1), field::kColour), EntryColour(1));
  EXPECT_EQ(Get(Second(2), field::kColour), old_colour);
  EXPECT_EQ(Get(Second(2), field::kTargetColour), Scaled(EntryColour(2), 2, 128));
  EXPECT_EQ(Get(Text(1), field::kTargetY), 330u << 16);
  EXPECT_EQ(Get(Text(1), field::kY), 352u << 16) << "moved by the player, not here";
  EXPECT_EQ(Get(Text(1), field::kChannels), 0x26u);
  // The move and the repeat delay both last six frames, so the elements have arrived before the
  // cursor can step again.
  EXPECT_EQ(Get(Text(1), field::kMoveFrames), 6u);
  EXPECT_EQ(Get(Text(1), field::kTargetColour), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(record_ + screen::kRepeatDelay), 6u);
  EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 3u));
}

TEST_F(Drum, AMoveAfterAnUnlockChangeKeepsTheOldCount) {
  Unlock(0, 0);
  Place(0);
  Unlock(1, 0);  // entry 9 now shown: slots 7 and 8 are entries 9 and 10
  CallCdecl(sub_00083D40, {}, {.ebx = record_});
  EXPECT_EQ(Get(Second(9), field::kTargetColour), Scaled(EntryColour(9), 2, 128))
      << "slot 7 is still the last of eight";
  // Slot 8 lies past the count of eight and still holds the eleven-entry drum's alpha. It is third
  // from the end there, which is 0.
  EXPECT_EQ(Get(Second(10), field::kTargetColour), Scaled(EntryColour(10), 3, 0));
}

TEST_F(Drum, BackFromTheOptionsTheDrumFadesIn) {
  Place(0);
  CallCdecl(sub_00084010, {}, {.eax = 0, .ecx = record_});
  EXPECT_EQ(Get(Text(0), field::kColour), 0xFFFFFF00u);
  EXPECT_EQ(Get(Text(0), field::kTargetColour), 0xFFFFFFFFu);
  EXPECT_EQ(Get(Text(1), field::kFadeFrames), 20u);
  EXPECT_EQ(Get(Second(1), field::kTargetColour), Scaled(EntryColour(1), 2, 128));
  EXPECT_EQ(Get(Second(1), field::kChannels), channel::kFade);
  EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 20u);
  EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 5u));
  EXPECT_EQ(Get(Element(screen::kPanels), field::kTargetColour), 0x960000FFu);
  EXPECT_EQ(Get(Element(screen::kPanels + 28), field::kTargetColour), 0x004E4BFFu);

  const size_t events = Events().size();
  // A marker colour that a full fade-in would overwrite; with eax 1 it has to survive.
  Set(Text(0), field::kColour, 0x01);
  CallCdecl(sub_00084010, {}, {.eax = 1, .ecx = record_});
  EXPECT_EQ(Get(Text(0), field::kColour), 0x01u) << "panels only";
  EXPECT_EQ(Events().size(), events);
}

TEST_F(Drum, BackFromTheTwoRowPanel) {
  for (X86Function back : {sub_000850E0}) {
    g_calls.clear();
    Place(0);
    // Entry 2 sits in slot 2, so the target's low byte 0x78 becomes that slot's alpha 64 (0x40)
    // while the upper three bytes stay.
    Set(Text(2), field::kTargetColour, 0x12345678);
    CallCdecl(back, {}, {.ecx = record_});
    EXPECT_EQ(Get(Text(2), field::kTargetColour), 0x12345640u);
    EXPECT_EQ(Get(Second(0), field::kColour), EntryColour(0));
    EXPECT_THAT(g_calls, ElementsAre("84E40 eax=0 esi=" + ToHex(record_)));
    EXPECT_EQ(guest::Read32(record_ + screen::kDelay), 20u);
    EXPECT_THAT(Events().back(), Pair(frontend::kScreenEvent, 11u));
  }
}

}  // namespace
}  // namespace frontend_test
