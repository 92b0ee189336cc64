// The player block: layout, channels, the skeleton preset, refusals, bank
// slots, the mirror toggle, the track copy and the debug prints.
#include <bit>

#include "game/heap/game_heap.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Reads a block's size from the heap header in front of it, for tests that check the player block
// as raw guest memory. The tests create players over instances of a chosen channel and scene node
// count, then compare the words of tracks, bank slots, channels and sub-channels with the expected
// layout. A motion plays only after a bank has been installed in a slot and Start has found the id
// there, and the copy and print tests follow that order. TrackCopy adds a source player with a
// bank and a destination player without one.
uint32_t HeapBlockBytes(uint32_t block) {
  return guest::Read32(block - game::heap::kHeaderSize + 8);
}

TEST_F(MotionTest, CreationLaysTracksSlotsAndChannelsOut) {
  const uint32_t inst = InstanceOf(10, 4);
  const uint32_t one = Player(inst, 1, 0);
  ASSERT_NE(one, 0u);
  // One 64-byte track and ten 160-byte channels make 1664 bytes; without slots the channels follow
  // the track directly.
  EXPECT_EQ(HeapBlockBytes(one), game::heap::RoundUp32(1664) + game::heap::kHeaderSize);
  EXPECT_EQ(W(one + kTrackChannels), one + 64);

  const uint32_t two = Player(inst, 2, 3);
  // Two tracks take 128 bytes and three 4-byte slots end at 140, which is rounded up to 144 so
  // that the channels start on a 16-byte boundary.
  EXPECT_EQ(W(two + kTrackChannels), two + 144);
  EXPECT_EQ(HeapBlockBytes(two), game::heap::RoundUp32(144 + 1600) + game::heap::kHeaderSize);
  // Both tracks must point at the same slots and channels; they differ in their own state, not in
  // what they drive.
  for (int k = 0; k < 2; ++k) {
    const uint32_t t = Track(two, k);
    EXPECT_EQ(W(t + kTrackFlags), kEndReached);
    EXPECT_EQ(W(t + kTrackChannels), two + 144);
    EXPECT_EQ(W(t + kTrackNodes), W(inst + game::model::kInstanceNodes));
    EXPECT_EQ(W(t + kTrackStep), kFirstStep);
    EXPECT_EQ(W(t + kTrackChannelCount), 10u);
    EXPECT_EQ(W(t + kTrackOffset), inst + game::model::kInstanceOffset);
    EXPECT_EQ(W(t + kTrackSlots), two + 128);
    EXPECT_EQ(W(t + kTrackSlotCount), 3u);
    EXPECT_EQ(W(t + kTrackInstance), inst);
    EXPECT_EQ(W(t + kTrackRemap), 0u);
  }
  for (int i = 0; i < 10; ++i) {
    const uint32_t ch = Channel(two, i);
    EXPECT_EQ(W(ch + kChannelFlags), kChannelInitial);
    // Nodes 4..9 have no scene node: no ModelNode, never written.
    EXPECT_EQ(W(ch + kChannelNode), i < 4 ? Node(inst, static_cast<uint32_t>(i)) : 0u) << i;
  }
  const uint32_t s = Sub(two, 0, kScaleSub);
  EXPECT_EQ(Floats(s + kSubValue), (Quad{1, 1, 1, 0}));
  // Before a curve is bound, the destination is a scratch area and not the node.
  EXPECT_EQ(W(s + kSubDestination), kScratch + 16);
}

TEST_F(MotionTest, CreationRefusesWhatTheBlockCannotHold) {
  const uint32_t inst = InstanceOf(10, 4);
  // The heap's figure is read before and after, so a refusal that kept part of an allocation would
  // show as a difference.
  const uint32_t free_before = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  EXPECT_EQ(Player(inst, 0, 1), 0u);
  EXPECT_EQ(Player(inst, 1, -1), 0u);
  // At 4 bytes a slot this asks for 0x80000000 bytes, so here the allocation itself has to fail.
  EXPECT_EQ(Player(inst, 1, 0x20000000), 0u) << "heap exhausted";
  EXPECT_EQ(CallCdecl(sub_0007A140, {game::heap::kGameHeap}), free_before);
}

TEST_F(MotionTest, SkeletonPresetStartsAtNinetyChannels) {
  WriteTable(kSkeletonRemap, {0});
  // 89 channels is the largest count that still gets the plain setup.
  const uint32_t small = Player(InstanceOf(89, 4), 1, 0);
  EXPECT_EQ(W(small + kTrackRemap), 0u);
  EXPECT_EQ(W(Channel(small, 0) + kChannelFlags), kChannelInitial);

  const uint32_t big = Player(InstanceOf(90, 4), 2, 0);
  EXPECT_EQ(W(big + kTrackRemap), kSkeletonRemap);
  EXPECT_EQ(W(big + kTrackMirrorRemap), kSkeletonMirrorRemap);
  EXPECT_EQ(W(Track(big, 1) + kTrackRemap), 0u) << "remap tables on track 0 only";
  EXPECT_EQ(W(Track(big, 1) + kTrackMirrorRemap), 0u);
  struct Expect {
    int channel;
    uint32_t flags;
  };
  // The rows sit on both sides of each change: 2 to 20, 21 to 59, 60 to 74 and 75 to 89. The top
  // byte moves from 0x01 to 0x02 at channel 60 and to 0x04 at channel 75; these are the group bits
  // that a grouped track is matched against.
  for (const Expect& e :
       {Expect{0, 0x010044C1}, Expect{1, 0x01002140}, Expect{2, 0x010004C0}, Expect{20, 0x010004C0},
        Expect{21, 0x01000000}, Expect{59, 0x01000000}, Expect{60, 0x020004C0},
        Expect{74, 0x020004C0}, Expect{75, 0x040004C0}, Expect{89, 0x040004C0}}) {
    EXPECT_EQ(W(Channel(big, e.channel)), e.flags) << e.channel;
  }
  EXPECT_EQ(F(Channel(big, 0) + kChannelFactorB), 1.0f);
  EXPECT_EQ(F(Channel(big, 1) + kChannelFactorA), 1.0f);
}

TEST_F(MotionTest, BankInstallWritesOnlySlotsBelowTheCount) {
  const uint32_t player = Player(InstanceOf(3, 3), 2, 2);
  const uint32_t slots = W(player + kTrackSlots);
  CallCdecl(sub_00072C90, {player, 2, 1, 0xB0});
  EXPECT_EQ(W(slots + 4), 0xB0u);
  // Slot 2 equals the count, and -1 arrives as 0xFFFFFFFF, which a signed comparison with the
  // count alone would let through.
  for (int32_t slot : {2, -1}) {
    CallCdecl(sub_00072C90, {player, 2, static_cast<uint32_t>(slot), 0xB1});
    EXPECT_EQ(W(slots), 0u) << slot;
    EXPECT_EQ(W(slots + 4), 0xB0u) << slot;
  }
  // Nothing is checked after these two calls; the test needs them to return, for a player and for
  // 0.
  CallCdecl(sub_00072C70, {player});
  CallCdecl(sub_00072C70, {0});
}

TEST_F(MotionTest, PendingMirrorToggle) {
  const uint32_t player = Player(InstanceOf(3, 3), 1, 0);
  struct Case {
    uint32_t flags, after, result;
  };
  // 0x200 is the request: it flips 0x4, clears itself and makes the result 1. Without it the flags
  // stay as they are and the result is 0.
  for (const Case& c : {Case{0x204, 0x0, 1}, Case{0x200, 0x4, 1}, Case{0x4, 0x4, 0}}) {
    guest::Write32(player, c.flags);
    EXPECT_EQ(CallCdecl(sub_00072CC0, {player}), c.result) << std::hex << c.flags;
    EXPECT_EQ(W(player), c.after) << std::hex << c.flags;
  }
}

class TrackCopy : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // One curve per component, each on its own channel, which leaves the other two sub-channels of
    // channels 0 to 2 undriven and channel 3 without a curve.
    MotionSpec m{0.0f,
                 2.0f,
                 {CurveOf(kPositionKeys, 0, {0, 2}, {{0, 0, 0, 0}, {4, 8, 2, 0}}),
                  CurveOf(kDirectionKeys, 1, {0, 2}, {{1, 0, 0, 0}, {0, 1, 0, 1}}),
                  CurveOf(kScaleKeys, 2, {0, 2}, {{1, 1, 1, 0}, {2, 2, 2, 0}})}};
    bank_ = PreparedBank(0, {m});
    src_ = Player(InstanceOf(4, 4), 1, 1);
    dst_ = Player(InstanceOf(4, 4), 1, 1);
    // Only the source gets the bank, so whatever the destination plays later must have come
    // through the copy.
    CallCdecl(sub_00072C90, {src_, 1, 0, bank_});
  }
  uint32_t bank_ = 0, src_ = 0, dst_ = 0;
};

TEST_F(TrackCopy, CopiesStateSoBothPlayOnInStep) {
  ASSERT_EQ(Start(src_, 0), 0u);
  for (int k = 0; k < 10; ++k) Update(src_);
  EXPECT_EQ(CallCdecl(sub_00073E20, {dst_, src_, 4}), 1u);
  for (uint32_t f : {kTrackFlags, kTrackTime, kTrackBlendStart, kTrackStep, kTrackBlendEnd,
                     kTrackMotion, kTrackMotionId}) {
    EXPECT_EQ(W(dst_ + f), W(src_ + f)) << f;
  }
  const uint32_t s = Sub(dst_, 1, kDirectionSub);
  EXPECT_EQ(W(s + kSubCurve), W(Sub(src_, 1, kDirectionSub) + kSubCurve));
  EXPECT_EQ(W(s + kSubFunction), kShortKeyInterpolation);
  EXPECT_EQ(W(s + kSubKeySize), 8u);
  // The curve pointer is shared, but the destination must be the copy's own node. Channel 1 drives
  // node 1, which is 180 bytes into the node array.
  EXPECT_EQ(W(s + kSubDestination), W(dst_ + kTrackNodes) + 180 + game::model::kModelNodeDirection);
  for (int k = 0; k < 5; ++k) {
    Update(src_);
    Update(dst_);
  }
  const uint32_t a = W(src_ + kTrackInstance), b = W(dst_ + kTrackInstance);
  // The three quads after each node's flag word are compared exactly, since equal state and equal
  // steps must give equal bits.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Floats(Node(a, i) + 4), Floats(Node(b, i) + 4)) << i;
    EXPECT_EQ(Floats(Node(a, i) + 20), Floats(Node(b, i) + 20)) << i;
    EXPECT_EQ(Floats(Node(a, i) + 36), Floats(Node(b, i) + 36)) << i;
  }
}

TEST_F(TrackCopy, ValuesOfUndrivenSubChannelsOnlyBelowN) {
  ASSERT_EQ(Start(src_, 0), 0u);
  // Channel 1 has only a direction curve and channel 2 only a scale curve, so both marked values
  // belong to undriven sub-channels. With a count of 2, channel 1 is copied and channel 2 is not.
  SetFloats(Sub(src_, 1, kScaleSub) + kSubValue, {5, 5, 5, 5});
  SetFloats(Sub(src_, 2, kPositionSub) + kSubValue, {6, 6, 6, 6});
  EXPECT_EQ(CallCdecl(sub_00073E20, {dst_, src_, 2}), 1u);
  EXPECT_EQ(Floats(Sub(dst_, 1, kScaleSub) + kSubValue), (Quad{5, 5, 5, 5}));
  EXPECT_EQ(Floats(Sub(dst_, 2, kPositionSub) + kSubValue), (Quad{0, 0, 0, 0}));
  EXPECT_EQ(W(Sub(dst_, 1, kScaleSub) + kSubFlags), 0u);
}

TEST_F(TrackCopy, ASourceWithoutMotionGivesZeroAfterTheSevenWords) {
  for (uint32_t f = 0; f < kTrackSize; f += 4) guest::Write32(src_ + f, 0);
  // Each word gets a value made from its own offset, so two swapped fields would show. The motion
  // word is left at 0, which is what ends the copy early.
  for (uint32_t f :
       {kTrackFlags, kTrackTime, kTrackBlendStart, kTrackStep, kTrackBlendEnd, kTrackMotionId}) {
    guest::Write32(src_ + f, 0x100 + f);
  }
  const uint32_t sub = Sub(dst_, 0, kPositionSub);
  guest::Write32(sub + kSubFlags, 0x2);
  EXPECT_EQ(CallCdecl(sub_00073E20, {dst_, src_, 4}), 0u);
  for (uint32_t f : {kTrackFlags, kTrackTime, kTrackBlendStart, kTrackStep, kTrackBlendEnd,
                     kTrackMotion, kTrackMotionId}) {
    EXPECT_EQ(W(dst_ + f), W(src_ + f)) << f;
  }
  // The source's count was zeroed above, so 4 shows that the destination keeps its own layout
  // words.
  EXPECT_EQ(W(dst_ + kTrackChannelCount), 4u);
  EXPECT_EQ(W(sub + kSubFlags), 0x2u) << "channels untouched";
}

TEST_F(TrackCopy, CopiesConsecutiveTracks) {
  const uint32_t a = Player(InstanceOf(4, 4), 2, 1), b = Player(InstanceOf(4, 4), 2, 1);
  CallCdecl(sub_00072C90, {a, 2, 0, bank_});
  // Only track 1 plays. Track 0 has no motion, and its early end must not stop the copy from
  // reaching track 1.
  ASSERT_EQ(Start(Track(a, 1), 0), 0u);
  CallCdecl(sub_000741A0, {b, a, 2, 0x77, 4});
  EXPECT_EQ(W(b + kTrackMotion), 0u);
  EXPECT_EQ(W(Track(b, 1) + kTrackMotion), W(Track(a, 1) + kTrackMotion));
}

TEST_F(MotionTest, StatePrintsFormatsAndArgumentsInOrder) {
  MotionSpec m{0.5f, 2.0f, {CurveOf(kEventCurve, -1, {0.25f, 1.0f}, {{}, {}})}};
  WriteFloats(0x1417FC, {60.0f});
  const uint32_t player = Player(InstanceOf(3, 3), 1, 1);
  CallCdecl(sub_00072C90, {player, 1, 0, PreparedBank(4, {m})});
  // The recorder reads eight words past each format: room above the calls.
  ctx().esp -= 64;
  Printed().clear();
  CallCdecl(sub_00073BC0, {player});
  EXPECT_TRUE(Printed().empty()) << "nothing without a motion";
  ASSERT_EQ(Start(player, 4), 0u);
  // Bits 0 and 3 are set, so entries 0 and 3 of the table written below should be printed, in that
  // order.
  guest::Write32(player + kTrackFlags, 0x9);
  guest::WriteF32(player + kTrackTime, 0.5f);
  WriteTable(0x14E010, {0xA000, 0xA001, 0xA002, 0xA003});
  CallCdecl(sub_00073BC0, {player});
  ctx().esp += 64;
  // A float passed to a variadic function is widened to double, which takes two argument words,
  // the low one first.
  auto dbl = [](float f) { return std::bit_cast<uint64_t>(static_cast<double>(f)); };
  auto lo = [&](float f) { return static_cast<uint32_t>(dbl(f)); };
  auto hi = [&](float f) { return static_cast<uint32_t>(dbl(f) >> 32); };
  const std::vector<std::array<uint32_t, 9>>& p = Printed();
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p[0][0], 0x144860u);
  EXPECT_THAT((std::array<uint32_t, 2>{p[1][0], p[1][1]}), ElementsAre(0x1417F4u, 0xA000u));
  EXPECT_THAT((std::array<uint32_t, 2>{p[2][0], p[2][1]}), ElementsAre(0x1417F4u, 0xA003u));
  EXPECT_EQ(p[3][0], 0x1417F0u);
  EXPECT_THAT(
      (std::array<uint32_t, 7>{p[4][0], p[4][1], p[4][2], p[4][3], p[4][4], p[4][5], p[4][6]}),
      ElementsAre(0x144890u, 0x9u, 4u, lo(0.5f), hi(0.5f), lo(kStep), hi(kStep)));
  // Frames: trunc(x * 60 + 0.5) - 1, at least 0.
  EXPECT_THAT((std::array<uint32_t, 8>{p[5][0], p[5][1], p[5][2], p[5][3], p[5][4], p[5][5],
                                       p[5][6], p[5][7]}),
              ElementsAre(0x144870u, 29u, 29u, lo(0.5f), hi(0.5f), 119u, lo(2.0f), hi(2.0f)));
  // Event times turn into frames the same way: 0.25 gives trunc(15.5) - 1 = 14 and 1.0 gives
  // trunc(60.5) - 1 = 59.
  EXPECT_THAT((std::array<uint32_t, 2>{p[6][0], p[6][1]}), ElementsAre(0x14486Cu, 14u));
  EXPECT_THAT((std::array<uint32_t, 2>{p[7][0], p[7][1]}), ElementsAre(0x14486Cu, 59u));
  EXPECT_EQ(p[8][0], 0x1417F0u);
}

}  // namespace
}  // namespace motion_test
