// The particle pool, its sixteen lists, the runner and the draw ordering.
#include "tests/game-effects/effects_fixture.h"

namespace effects_test {
namespace {

using ParticleStoreTest = EffectsTest;

TEST_F(ParticleStoreTest, AnEmptyPoolGrowsWithClearedRecords) {
  CallCdecl(sub_00032360, {0});
  EXPECT_EQ(guest::Read32(kParticleFreeList), 0u);
  // With no free record the take has to allocate one. Its arguments are the record to link after,
  // 0 meaning the head of the list, and the list number.
  const uint32_t p = CallCdecl(sub_00032450, {0, 4});
  ASSERT_NE(p, 0u);
  for (uint32_t i = 4; i < pf::kSize; ++i) EXPECT_EQ(guest::Read8(p + i), 0u) << i;
  EXPECT_EQ(List(4), std::vector<uint32_t>{p});
  EXPECT_EQ(guest::Read32(kParticleOrderDirty + 16), 1u);
}

TEST_F(ParticleStoreTest, CountsFollowTakesPastThePoolAndUnlinks) {
  CallCdecl(sub_00032360, {1200});
  EXPECT_EQ(FreeCount(kParticleFreeList), 1200u);
  std::vector<uint32_t> taken;
  for (int i = 0; i < 1201; ++i) {
    const uint32_t p = CallCdecl(sub_00032450, {0, 2});
    ASSERT_NE(p, 0u);
    // Unlinking is given no list number, so the record must carry it.
    guest::Write8(p + pf::kList, 2);
    taken.push_back(p);
  }
  EXPECT_EQ(LiveParticles(), 1201u);
  EXPECT_EQ(guest::Read16(kParticleHighWater), 1201u);
  // Newest first, so each record is at the head of its list when it goes.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) CallCdecl(sub_000324F0, {*it, 0});
  EXPECT_EQ(LiveParticles(), 0u);
  EXPECT_EQ(guest::Read16(kParticleHighWater), 1201u);
  // The record allocated past the first 1200 joins the free list as well.
  EXPECT_EQ(FreeCount(kParticleFreeList), 1201u);
  CallCdecl(sub_000323D0);
  EXPECT_EQ(guest::Read32(kParticleFreeList), 0u);
}

TEST_F(ParticleStoreTest, LinkingAfterARecordIgnoresTheListButMarksIt) {
  CallCdecl(sub_00032360, {8});
  const uint32_t a = CallCdecl(sub_00032450, {0, 1});
  const uint32_t b = CallCdecl(sub_00032450, {0, 1});
  EXPECT_EQ(List(1), (std::vector<uint32_t>{b, a}));
  // Zeroed so that the 1 found below must come from linking c.
  guest::Write32(kParticleOrderDirty + 4 * 6, 0);
  const uint32_t c = CallCdecl(sub_00032450, {b, 6});
  EXPECT_EQ(List(1), (std::vector<uint32_t>{b, c, a}));
  EXPECT_TRUE(List(6).empty());
  EXPECT_EQ(guest::Read32(kParticleOrderDirty + 4 * 6), 1u);
}

// Keys: flag 0x8 gives class one (keys 0..7), bits 25..27 the sub-key.
uint32_t KeyFlags(uint32_t key) {
  // Key 9 leaves flag 0x8 clear and puts 1 at bit 25, giving 0x2000000; key 1 gives 0x2000008.
  return ((key & 8) ^ 8) | ((key & 7) << 25);
}

TEST_F(ParticleStoreTest, PreparingOrdersByKeyStablyAndOnlyWhenChanged) {
  CallCdecl(sub_00032360, {8});
  const uint32_t keys[] = {0, 9, 1, 9};  // pushed at the head: the list reads 9, 1, 9, 0
  std::vector<uint32_t> r;
  for (uint32_t k : keys) {
    const uint32_t p = CallCdecl(sub_00032450, {0, 5});
    guest::Write8(p + pf::kList, 5);
    guest::Write32(p + pf::kFlags, KeyFlags(k));
    r.push_back(p);
  }
  ASSERT_EQ(List(5), (std::vector<uint32_t>{r[3], r[2], r[1], r[0]}));
  const uint32_t out = Alloc(8);
  CallCdecl(sub_00032540, {5, out, out + 4});
  // The keys now read 0, 1, 9, 9. r[3] stays ahead of r[1], as it was before the sort, and is the
  // first of class two, so it is the second head written out.
  EXPECT_EQ(List(5), (std::vector<uint32_t>{r[0], r[2], r[3], r[1]}));
  EXPECT_EQ(guest::Read32(out), r[0]);
  EXPECT_EQ(guest::Read32(out + 4), r[3]);
  EXPECT_EQ(guest::Read32(kParticleSplitHeads + 20), r[3]);
  // A flag change alone keeps the order and the cached split.
  guest::Write32(r[1] + pf::kFlags, KeyFlags(0));
  // The filler shows that the cached heads are written out again by this call, not left over from
  // the last one.
  guest::Fill(out, 0xEE, 8);
  CallCdecl(sub_00032540, {5, out, out + 4});
  EXPECT_EQ(List(5), (std::vector<uint32_t>{r[0], r[2], r[3], r[1]}));
  EXPECT_EQ(guest::Read32(out), r[0]);
  EXPECT_EQ(guest::Read32(out + 4), r[3]);
  // An empty list, and a list of class two only.
  CallCdecl(sub_00032540, {9, out, out + 4});
  EXPECT_EQ(guest::Read32(out), 0u);
  EXPECT_EQ(guest::Read32(out + 4), 0u);
  // A new record's flags are zero; without 0x8 it is class two, so the first head stays 0.
  const uint32_t lone = CallCdecl(sub_00032450, {0, 9});
  guest::Write8(lone + pf::kList, 9);
  CallCdecl(sub_00032540, {9, out, out + 4});
  EXPECT_EQ(guest::Read32(out), 0u);
  EXPECT_EQ(guest::Read32(out + 4), lone);
}

TEST_F(ParticleStoreTest, RunnerSkipsMaskedListsAndSurvivesDeaths) {
  StartSystem(16, 4, 4);
  const uint32_t a = Particle(3), b = Particle(4), dying = Particle(4, {}, 0), c = Particle(4);
  // The mask bit 16 + 3 skips list 3, so a keeps its 101 while b and c go to 100. The dying
  // particle sits between c and b, so the walk must go on past a removed record to reach b.
  CallCdecl(sub_000322F0, {0x10000u << 3});
  EXPECT_EQ(guest::Read16(a + pf::kLife), 101u);
  EXPECT_EQ(guest::Read16(b + pf::kLife), 100u);
  EXPECT_EQ(guest::Read16(c + pf::kLife), 100u);
  EXPECT_THAT(List(4), testing::ElementsAre(c, b));
  EXPECT_EQ(LiveParticles(), 3u);
  (void)dying;
}

TEST_F(ParticleStoreTest, AHeadThatFreesTheLastAttachmentReferenceLeavesTheWalkOnCourse) {
  StartSystem(16, 4, 4);
  const uint32_t a = CallCdecl(sub_0002BC20, {0, 300});
  guest::Write32(a + at::kReleaseHook, kReleaseHook);
  const uint32_t survivor = Particle(6);
  const uint32_t dying = Particle(6, {}, 0);
  guest::Write32(dying + pf::kAttachment, a);  // the only reference
  ASSERT_EQ(List(6), (std::vector<uint32_t>{dying, survivor}));
  // The dying particle is the head, and its death also releases the attachment before the walk
  // moves on. The survivor must still be reached exactly once, which leaves it at 100.
  CallCdecl(sub_000322F0, {0});
  EXPECT_THAT(Calls(), testing::ElementsAre("attachment released(" + Hex(a) + ")"));
  EXPECT_EQ(List(6), std::vector<uint32_t>{survivor});
  EXPECT_EQ(guest::Read16(survivor + pf::kLife), 100u);
  EXPECT_EQ(LiveParticles(), 1u);
}

}  // namespace
}  // namespace effects_test
