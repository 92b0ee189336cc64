// Key evaluation of one sub-channel: exact keys without interpolation, the
// ends, the cached interval searched both ways, the blend-in window, the
// 40-byte keys, the blend to the default pose, and the interpolation's
// goldens in both precisions.
#include <bit>

#include "tests/game-core/maths_image.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

// Checks how one sub-channel turns a time into four floats, by building its guest memory by hand,
// calling the guest routine and reading the memory back. SetUp prepares a bank with two curves
// over the same keys and points a bare sub-channel at the first. Evaluate hands that sub-channel
// to sub_00073850, whose results appear in the destination, the stored value, the cached interval
// and the last time. A counting wrapper is registered as the key function, so a test can tell
// interpolation from a plain key copy.
constexpr uint32_t kCountingInterpolation = 0x13C100;
int g_calls = 0;
// SetUp does not reset this, so it means something only after g_calls has shown a call in the same
// test.
int32_t g_last_interval = -1;

// Counts the calls, then interpolates as the 8-byte key function does.
void CountingInterpolation(X86Context& ctx, uint8_t*) {
  ++g_calls;
  // Argument 3 is the index of the key that opens the interval, 2 for a time between keys 2 and 3.
  g_last_interval = static_cast<int32_t>(guest::Arg(ctx, 3));
  guest::Call(ctx, sub_000736F0,
              {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  guest::Return(ctx);
}

class KeysTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    RegisterGuest(kCountingInterpolation, &CountingInterpolation);
    g_calls = 0;
    // Key i at time i holds (i, 2i, -i, 1).
    MotionCurveSpec c{kPositionKeys, 0, {}, {}};
    for (int i = 0; i < 7; ++i) {
      const auto f = static_cast<float>(i);
      c.times.push_back(f);
      c.values.push_back({f, 2 * f, -f, 1});
    }
    MotionCurveSpec long_keys = c;
    long_keys.flags = kCurveLongKeys | kCurvePosition;
    const uint32_t bank = PreparedBank(0, {MotionSpec{0, 6, {c, long_keys}}});
    // Two reads: the bank holds a pointer to its entry array, and the first entry there points to
    // the motion.
    const uint32_t motion = W(W(bank + kBankEntries));
    curve_ = Curve(motion, 0);
    long_curve_ = Curve(motion, 1);
    sub_ = Alloc(kSubSize);
    dest_ = Alloc(16);
    guest::Write32(sub_ + kSubCurve, curve_);
    guest::Write32(sub_ + kSubFunction, kCountingInterpolation);
    guest::Write32(sub_ + kSubKeySize, kShortKeySize);
    guest::Write32(sub_ + kSubDestination, dest_);
  }
  // The sub-channel travels in esi and the times on the stack. With both blend arguments left at 0
  // there is no blend-in window.
  void Evaluate(float t, float blend_end = 0, float blend_start = 0) {
    CallCdecl(sub_00073850, {guest::F(t), guest::F(blend_end), guest::F(blend_start)},
              {.esi = sub_});
  }
  int32_t Cache() const { return static_cast<int32_t>(W(sub_ + kSubCache)); }
  uint32_t curve_ = 0, long_curve_ = 0, sub_ = 0, dest_ = 0;
};

TEST_F(KeysTest, AnExactKeyTimeTakesTheKeyWithoutInterpolating) {
  Evaluate(3.0f);
  EXPECT_EQ(Floats(dest_), (Quad{3, 6, -3, 1}));
  EXPECT_EQ(Floats(sub_ + kSubValue), (Quad{3, 6, -3, 1}));
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(Cache(), 2) << "found as the end of interval 2";
  EXPECT_EQ(F(sub_ + kSubLastTime), 3.0f);
  // Halfway between (3, 6, -3) and (4, 8, -4), so this time the key function has to run.
  Evaluate(3.5f);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(Cache(), 3);
  EXPECT_EQ(Floats(dest_), (Quad{3.5f, 7, -3.5f, 1}));
}

TEST_F(KeysTest, TheEndsHoldTheirKeysAndLeaveTheCache) {
  // Interval 4 and time 4.5 fit none of the times tried below, so a rewritten cache or last time
  // would show.
  guest::Write32(sub_ + kSubCache, 4);
  guest::WriteF32(sub_ + kSubLastTime, 4.5f);
  struct Case {
    float t;
    Quad key;
  };
  for (const Case& c : {Case{9.0f, {6, 12, -6, 1}}, Case{6.0f, {6, 12, -6, 1}},
                        Case{-1.0f, {0, 0, 0, 1}}, Case{0.0f, {0, 0, 0, 1}}}) {
    Evaluate(c.t);
    EXPECT_EQ(Floats(dest_), c.key) << c.t;
    EXPECT_EQ(Floats(sub_ + kSubValue), c.key) << c.t;
    EXPECT_EQ(Cache(), 4) << c.t;
    EXPECT_EQ(F(sub_ + kSubLastTime), 4.5f) << c.t;
  }
  EXPECT_EQ(g_calls, 0);
}

TEST_F(KeysTest, TheSearchGoesBackwardsFromTheCachedInterval) {
  // 2.25 lies three intervals below the cached one, where a search that only moves forwards would
  // not find it.
  guest::Write32(sub_ + kSubCache, 5);
  Evaluate(2.25f);
  EXPECT_EQ(Cache(), 2);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_last_interval, 2);
  EXPECT_EQ(Floats(dest_), (Quad{2.25f, 4.5f, -2.25f, 1}));
  Evaluate(5.0f);  // forwards again, to the start of interval 5 or the end of 4
  EXPECT_EQ(Cache(), 4);
  EXPECT_EQ(Floats(dest_), (Quad{5, 10, -5, 1}));
}

TEST_F(KeysTest, EqualOrNearlyEqualKeyTimesGiveTheLaterKey) {
  const uint32_t times = W(curve_ + kCurveTimes);
  guest::WriteF32(times + 8, 1.0f);       // keys 1 and 2 at one time
  guest::WriteF32(times + 16, 3.00005f);  // keys 3 and 4 closer than the minimum
  const uint32_t out = Alloc(16);
  // The interval index is passed in directly, so the time need not lie inside it. Interval 1 has
  // zero length, which would mean a division by zero. In interval 3 plain interpolation would
  // weigh the later key by about 0.2 and give x near 3.2, so the expected 4 shows that the later
  // key is taken whole.
  for (const auto& [i, key] : {std::pair<uint32_t, Quad>{1, {2, 4, -2, 1}}, {3, {4, 8, -4, 1}}}) {
    CallCdecl(sub_000736F0, {out, curve_, guest::F(3.00001f), i});
    EXPECT_EQ(Floats(out), key) << i;
  }
}

TEST_F(KeysTest, TheBlendInWindowMixesFromTheStartValue) {
  const float t0 = kStep, l = 0.25f;
  const Quad start = {10, 10, 10, 10};
  SetFloats(sub_ + kSubValue, start);
  guest::Write32(sub_ + kSubFlags, kSubBlendIn);
  // The times used here fall in interval 0, so a cache that still reads 3 shows that the blend
  // does not store the interval it used.
  guest::Write32(sub_ + kSubCache, 3);
  Evaluate(t0, l, t0);
  EXPECT_EQ(Floats(dest_), start);
  // One less in the bit pattern is the next smaller float, the last time still inside the window.
  // The start value has almost no weight left there, hence the tolerance below.
  const float almost = std::bit_cast<float>(std::bit_cast<uint32_t>(l) - 1);
  Evaluate(almost, l, t0);
  const Quad v = Floats(dest_);
  const Quad target = {0.25f, 0.5f, -0.25f, 1};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], target[k], 1e-5f) << k;
  EXPECT_EQ(Floats(sub_ + kSubValue), start) << "every frame blends from the same start";
  EXPECT_EQ(Cache(), 3);
  EXPECT_EQ(W(sub_ + kSubFlags), kSubBlendIn);
  // Without a window the blend ends: the start value becomes what D holds.
  SetFloats(dest_, {9, 9, 9, 9});
  Evaluate(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(W(sub_ + kSubFlags), 0u);
  EXPECT_EQ(Floats(dest_), (Quad{0, 0, 0, 1}));
}

TEST_F(KeysTest, LongKeysHoldBetweenKeyTimes) {
  guest::Write32(sub_ + kSubCurve, long_curve_);
  guest::Write32(sub_ + kSubFunction, kLongKeyInterpolation);
  guest::Write32(sub_ + kSubKeySize, kLongKeySize);
  // No key holds 7, so at 1.5 the destination can only have received the stored value. At exactly
  // 2.0 key 2 replaces it.
  SetFloats(sub_ + kSubValue, {7, 7, 7, 7});
  Evaluate(1.5f);
  EXPECT_EQ(Floats(dest_), (Quad{7, 7, 7, 7}));
  Evaluate(2.0f);
  EXPECT_EQ(Floats(dest_), (Quad{2, 4, -2, 1}));
}

TEST_F(KeysTest, ASubChannelThatLostItsCurveReachesTheDefaultPose) {
  const float t0 = kStep, l = 0.25f;
  guest::Write32(sub_ + kSubCurve, 0);
  guest::Write32(sub_ + kSubFlags, kSubBlendIn);
  SetFloats(sub_ + kSubValue, {3, 3, 3, 3});
  // The value 1 in edx selects the scale, whose default is (1, 1, 1, 0).
  auto blend = [&](float t) {
    CallCdecl(sub_00073B00, {guest::F(t), guest::F(l), guest::F(t0)}, {.ecx = sub_, .edx = 1});
  };
  blend(t0);
  EXPECT_EQ(Floats(dest_), (Quad{3, 3, 3, 3}));
  blend(0.125f);
  EXPECT_LT(F(dest_), 3.0f);
  EXPECT_GT(F(dest_), 1.0f);
  EXPECT_EQ(W(sub_ + kSubFlags), kSubBlendIn);
  blend(l);
  EXPECT_EQ(Floats(dest_), (Quad{1, 1, 1, 0})) << "the default scale";
  EXPECT_EQ(Floats(sub_ + kSubValue), (Quad{1, 1, 1, 0}));
  EXPECT_EQ(W(sub_ + kSubFlags), 0u);
}

class InterpolationGolden : public KeysTest, public testing::WithParamInterface<uint16_t> {};

// Keys 2 and 9 between two times whose difference is not exact: the
// quotient is rounded to single precision before the product in one
// setting and not in the other.
TEST_P(InterpolationGolden, FollowsThePrecisionControl) {
  ctx().fpu_control = GetParam();
  const uint32_t times = W(curve_ + kCurveTimes);
  // Raw bits keep the inputs exact: key times of about 0.8474 and 1.6112, evaluated at about
  // 1.0423. The weight is about 0.2551 and the result 2 + 7 * 0.2551, about 3.7855.
  guest::Write32(times, 0x3F58F16B);
  guest::Write32(times + 4, 0x3FCE3C13);
  const uint32_t values = W(curve_ + kCurveValues);
  // Each of a short key's four 16-bit words is the upper half of a float, so 0x4000 stands for
  // 0x40000000.
  guest::Write32(values, 0x40004000);  // 2.0 in every word
  guest::Write32(values + 4, 0x40004000);
  guest::Write32(values + 8, 0x41104110);  // 9.0
  guest::Write32(values + 12, 0x41104110);
  const uint32_t out = Alloc(16);
  CallCdecl(sub_000736F0, {out, curve_, 0x3F85686A, 0});
  // The two results differ in the last bit only, so the raw words are compared; a float tolerance
  // would accept either.
  const uint32_t expect = GetParam() == game_core::kSinglePrecision ? 0x4072455A : 0x4072455B;
  for (uint32_t k = 0; k < 16; k += 4) EXPECT_EQ(W(out + k), expect) << k;
}

INSTANTIATE_TEST_SUITE_P(Precision, InterpolationGolden,
                         testing::Values(game_core::kSinglePrecision, game_core::kDoublePrecision));

}  // namespace
}  // namespace motion_test
