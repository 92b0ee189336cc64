// LcgRandom, its scaled forms, RandomSeed and the seed layers under it.
#include <gtest/gtest.h>

#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/rand_seed.h"
#include "tests/harness/guest_test.h"

// Checks the guest random generator by writing its seeds into guest memory, drawing, and reading
// the seeds back. A selector word holds the address of the seed that draws advance and that
// seeding sets, so the tests switch between the gameplay and cosmetic seeds by rewriting it.
GUEST_DECLARE(0001D8D0);
GUEST_DECLARE(0001D8F0);
GUEST_DECLARE(0001D920);
GUEST_DECLARE(00079980);
GUEST_DECLARE(000DF3DB);

namespace {

using namespace random_numbers;

constexpr uint32_t kFloatScale = 0x140B78;

class RandomTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // Zeroes both seeds and points the selector at the gameplay seed.
    WriteTable(kGameplaySeed, {0, 0, kGameplaySeed});
  }
  static void Select(uint32_t seed) { guest::Write32(kSeedSelector, seed); }
  static uint32_t Seed(uint32_t seed) { return guest::Read32(seed); }
};

TEST_F(RandomTest, FirstValuesFromSeedsZeroAndOne) {
  // A draw advances the seed and returns its upper half: 0x269EC3 >> 16 is 0x26. Starting from 1
  // adds the multiplier 0x343FD, giving 0x29E2C0.
  EXPECT_EQ(CallCdecl(sub_0001D8D0), 0x0026u);
  EXPECT_EQ(Seed(kGameplaySeed), 0x269EC3u);
  guest::Write32(kGameplaySeed, 1);
  EXPECT_EQ(CallCdecl(sub_0001D8D0), 0x0029u);
  EXPECT_EQ(Seed(kGameplaySeed), 0x29E2C0u);
}

TEST_F(RandomTest, CosmeticDrawsLeaveTheGameplaySeedAlone) {
  WriteTable(kGameplaySeed, {1234, 5678});
  Select(kCosmeticSeed);
  CallCdecl(sub_0001D8D0);
  CallCdecl(sub_0001D920, {10});
  CallFloat(sub_0001D8F0);
  EXPECT_EQ(Seed(kGameplaySeed), 1234u);
  EXPECT_NE(Seed(kCosmeticSeed), 5678u);
}

TEST_F(RandomTest, ScaledDraws) {
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu, 0x7FFF0000u}) {
    guest::Write32(kGameplaySeed, seed);
    // Each draw advances the seed, so it is restored before each call to scale this same v as v·n
    // / 65536. Seed 0 gives v = 38, and n = 0x8000 then gives 19.
    const uint32_t v = CallCdecl(sub_0001D8D0);
    guest::Write32(kGameplaySeed, seed);
    EXPECT_EQ(CallCdecl(sub_0001D920, {1}), 0u);
    guest::Write32(kGameplaySeed, seed);
    EXPECT_EQ(CallCdecl(sub_0001D920, {0x8000}), v >> 1);
    guest::Write32(kGameplaySeed, seed);
    // Past 32768 the 32-bit product overflows and the result is signed.
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0001D920, {0x10000})),
              static_cast<int32_t>(v << 16) / 65536);
  }
}

TEST_F(RandomTest, FloatDrawRoundsAsThePrecisionControlSelects) {
  // 38 times 0.1f does not fit a float exactly, so the two precisions give different results. 38
  // is the first draw from seed 0.
  WriteFloats(kFloatScale, {0.1f});
  ctx().fpu_control = 0x07F;
  EXPECT_EQ(CallFloat(sub_0001D8F0), static_cast<double>(38 * 0.1f));
  guest::Write32(kGameplaySeed, 0);
  ctx().fpu_control = 0x27F;
  EXPECT_EQ(CallFloat(sub_0001D8F0), 38 * static_cast<double>(0.1f));
}

TEST_F(RandomTest, RandomSeedTakesOneForZeroAndSeedsTheSelectedSeed) {
  WriteTable(kGameplaySeed, {77, 88});
  CallCdecl(sub_00079980, {0});
  EXPECT_EQ(guest::Read32(kLastSeed), 1u);
  EXPECT_EQ(Seed(kGameplaySeed), 1u);
  EXPECT_EQ(crt::RandSeed(), 1u);
  Select(kCosmeticSeed);
  CallCdecl(sub_00079980, {0x12345});
  EXPECT_EQ(Seed(kCosmeticSeed), 0x12345u);
  EXPECT_EQ(Seed(kGameplaySeed), 1u);
  EXPECT_EQ(crt::RandSeed(), 0x12345u);
}

TEST_F(RandomTest, SeedSourceReadsThroughTheImagePointer) {
  // Two reads: the image word holds an address, and the seed is the word there.
  WriteTable(0x13FDFC, {0x9A0000});
  WriteTable(0x9A0000, {0xCAFE1234});
  EXPECT_EQ(CallCdecl(sub_000DF3DB), 0xCAFE1234u);
}

}  // namespace
