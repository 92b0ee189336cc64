// The records' copy blocks and the two snapshots.
#include <cstring>

#include "game/heap/game_heap.h"
#include "tests/game-slot-data/slot_fixture.h"

using namespace slot_data;
using namespace slot_test;

namespace {

class RecordsTest : public SlotTest {
 protected:
  uint32_t Usable(uint32_t block) { return CallCdecl(sub_0007A250, {block}); }
  // True when the copy block of `field` holds the live block's bytes.
  bool Holds(uint32_t field, uint32_t live, uint32_t n = 0) {
    const uint32_t copy = guest::Read32(field);
    if (n == 0) n = Usable(live);
    return copy != 0 && std::memcmp(guest::Host(copy), guest::Host(live), n) == 0;
  }
  uint32_t Image(uint32_t r) { return PortImage(r, 0); }
  void Prepare() { CallCdecl(sub_0005BC10, {0}); }
};

TEST_F(RecordsTest, PreparationAllocatesEveryKeptBlockOnceSizedByItsSource) {
  Start();
  const uint32_t before = UsedBlocks();
  guest::Write32(Record(2), 1);  // a marked snapshot survives the preparation
  Prepare();
  const PortBlocks& p = ports_[0];
  for (uint32_t r = 0; r < kRecordCount; ++r) {
    const uint32_t image = Image(r);
    EXPECT_EQ(FrameOf(r), -1);
    EXPECT_EQ(guest::Read32(image + image::kFirstLength), Usable(p.memory));
    EXPECT_EQ(guest::Read32(image + image::kInstances + image::kLengthAfter),
              Usable(p.instances[0]));
    EXPECT_EQ(guest::Read32(image + image::kInstances + 8 + image::kLengthAfter),
              Usable(p.instances[3]));
    EXPECT_EQ(guest::Read32(image + image::kCompanions + 4 + image::kLengthAfter),
              Usable(p.companions[1]));
    EXPECT_EQ(guest::Read32(image + image::kExtraLength), Usable(p.extra));
    EXPECT_EQ(guest::Read32(image + image::kUnused0), 0u);
    EXPECT_EQ(guest::Read32(image + image::kUnused1), 0u);
    EXPECT_EQ(guest::Read32(Record(r) + companion::kArrayALength), 3 * other::kSizeA);
    EXPECT_EQ(guest::Read32(Record(r) + companion::kArrayBLength), 2 * other::kSizeB);
    EXPECT_EQ(guest::Read32(Record(r) + companion::kProgramLength),
              Usable(other_blocks_[0].address));
  }
  // Per record: 8 blocks of each port object and 5 of the companion.
  EXPECT_EQ(UsedBlocks(), before + kRecordCount * (8 * 2 + 5));
  EXPECT_EQ(guest::Read8(Record(2)) & 1, 1);
  guest::Write16(Record(1) + record::kFrame, 12);
  Prepare();
  EXPECT_EQ(UsedBlocks(), before + kRecordCount * (8 * 2 + 5));
  EXPECT_EQ(FrameOf(1), -1);
}

TEST_F(RecordsTest, SlotThreeAndTheCompanionTakePartOnlyWhenTheyHoldBlocksOfTheirOwn) {
  const PortBlocks& p = ports_[0];
  guest::Write32(p.object + SlotInstance(3), p.instances[0]);  // slot 3 shares slot 0's model
  guest::Write32(ports_[1].object + SlotInstance(3), 0);
  guest::Write32(ports_[1].object + SlotCompanion(3), 0);
  guest::Write32(owner_ + kOwnerCompanion, 0);
  Start();
  Prepare();
  for (uint32_t r = 0; r < kRecordCount; ++r) {
    EXPECT_EQ(guest::Read32(PortImage(r, 0) + image::kInstances + 8), 0u);
    EXPECT_NE(guest::Read32(PortImage(r, 0) + image::kCompanions + 8), 0u);
    EXPECT_EQ(guest::Read32(PortImage(r, 1) + image::kInstances + 8), 0u);
    EXPECT_EQ(guest::Read32(PortImage(r, 1) + image::kCompanions + 8), 0u);
    for (uint32_t field : kCompanionBlocks) EXPECT_EQ(guest::Read32(Record(r) + field), 0u);
  }
  // A full snapshot copies nothing for the missing slot 3 or companion.
  guest::Write32(p.object + game::actors::kActorState, 1);
  guest::Write32(p.object + game::actors::kActorInstance, p.instances[0]);
  CallCdecl(sub_0005B5F0, {4, 9, 0, 0});
  EXPECT_TRUE(Holds(Image(4) + image::kInstances, p.instances[0]));
  EXPECT_TRUE(Holds(Image(4) + image::kCompanions + 8, p.companions[3]));
}

// Which kept slot a ring snapshot takes, by sub-state and model in use.
TEST_F(RecordsTest, ARingSnapshotKeepsTheCurrentSlotOnly) {
  struct Case {
    uint8_t sub_state;
    uint32_t in_use;  // slot whose model +264 names
    uint32_t kept;
  };
  const Case cases[] = {
      {0, 3, 0},                                      // sub-state 0: slot 0 whatever +264 holds
      {0x20, 1, 0},                                   // only the low four bits are the sub-state
      {1, 0, 0},    {1, 1, 1}, {2, 3, 3}, {1, 2, 3},  // a model that is not slot 0 or 1: slot 3
  };
  Start();
  Prepare();
  const PortBlocks& p = ports_[0];
  uint8_t seed = 10;
  for (const Case& c : cases) {
    guest::Write8(p.object + game::actors::kActorState, c.sub_state);
    guest::Write32(p.object + game::actors::kActorInstance, p.instances[c.in_use]);
    Scribble(++seed);
    CallCdecl(sub_0005AB20, {1, 77, 0, 0});
    for (uint32_t slot : kKeptSlots) {
      const uint32_t k = KeptIndex(slot);
      EXPECT_EQ(Holds(Image(1) + image::kInstances + 4 * k, p.instances[slot]), slot == c.kept)
          << int(c.sub_state) << " " << c.in_use << " slot " << slot;
      EXPECT_EQ(Holds(Image(1) + image::kCompanions + 4 * k, p.companions[slot]), slot == c.kept)
          << int(c.sub_state) << " " << c.in_use << " slot " << slot;
    }
    EXPECT_TRUE(Holds(Image(1) + image::kFirst, p.memory));
    EXPECT_TRUE(Holds(Image(1) + image::kExtra, p.extra));
    EXPECT_TRUE(Holds(Record(1) + companion::kArrayB, other_blocks_[2].address, 2 * other::kSizeB));
  }
}

TEST_F(RecordsTest, TheHeaderKeepsFrameMarkAndTheCounterLowHalf) {
  Start();
  Prepare();
  guest::Write32(owner_ + kOwnerCounter, 0x0003FFFE);
  CallCdecl(sub_0005AB20, {2, 0x12345, 0, 1});
  EXPECT_EQ(guest::Read32(Record(2) + record::kMark), 1u);
  EXPECT_EQ(guest::Read16(Record(2) + record::kFrame), 0x2345);
  EXPECT_EQ(guest::Read16(Record(2) + record::kCounter), 0xFFFE);
  CallCdecl(sub_0005B5F0, {2, 3, 0, 0});
  EXPECT_EQ(guest::Read32(Record(2) + record::kMark), 0u);
}

// The copies stay inside both blocks, whatever became of the live ones.
TEST_F(RecordsTest, CopiesSkipMissingBlocksAndStayWithinBothBlocks) {
  Start();
  const uint32_t largest = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  const uint32_t filler = Alloc(largest);
  Prepare();  // no room: every field stays 0, its length set
  EXPECT_EQ(guest::Read32(Image(0) + image::kFirst), 0u);
  EXPECT_EQ(guest::Read32(Image(0) + image::kFirstLength), Usable(ports_[0].memory));
  CallCdecl(sub_0005B5F0, {0, 1, 0, 0});
  CallCdecl(sub_0005AB20, {1, 1, 0, 0});
  CallCdecl(sub_00079FA0, {game::heap::kGameHeap, filler});
  Prepare();  // tried again
  ASSERT_NE(guest::Read32(Image(0) + image::kFirst), 0u);

  // Slot 0's model is now a smaller block with a neighbour right behind it.
  const PortBlocks& p = ports_[0];
  const uint32_t small = Alloc(64), behind = Alloc(64);
  guest::Fill(small, 0x11, 64);
  guest::Fill(behind, 0x22, 64);
  guest::Write32(p.object + SlotInstance(0), small);
  const uint32_t copy = guest::Read32(Image(3) + image::kInstances);
  guest::Fill(copy, 0x33, Usable(copy));
  CallCdecl(sub_0005B5F0, {3, 1, 0, 0});
  EXPECT_EQ(guest::Read8(copy + 63), 0x11);
  EXPECT_EQ(guest::Read8(copy + 64), 0x33);
  guest::Fill(copy, 0x44, Usable(copy));
  CallCdecl(sub_0005B8A0, {3, 0});
  EXPECT_EQ(guest::Read8(small + 63), 0x44);
  EXPECT_EQ(guest::Read8(behind), 0x22);
  CallCdecl(sub_0007A1D0, {game::heap::kGameHeap});  // traps on a corrupt heap

  // A port without an object is passed over; the other is still copied.
  guest::Write32(match_setup::kActorTable, 0);
  Scribble(40);
  CallCdecl(sub_0005B5F0, {3, 2, 0, 0});
  EXPECT_TRUE(Holds(PortImage(3, 1) + image::kFirst, ports_[1].memory));
  EXPECT_FALSE(Holds(Image(3) + image::kFirst, ports_[0].memory));
}

}  // namespace
