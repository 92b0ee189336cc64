// Headings and direction angles over a recording arctangent, and directions
// from angles over a sine table whose entries are their own indexes, so each
// result names the entries it was built from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(000C0330);
GUEST_DECLARE(000C0360);
GUEST_DECLARE(000C03E0);

namespace {

struct AtanCall {
  float first, second;
};
std::vector<AtanCall> g_atan_calls;

// The angle of (second, first) in turn units, as the game's arctangent gives it.
int32_t Turns(float first, float second) {
  return static_cast<int32_t>(
      std::lround(std::atan2(first, second) / (2 * std::numbers::pi) * 65536));
}

}  // namespace

// This binary's arctangent: records its arguments.
extern "C" void sub_00079AB0(X86Context& ctx, uint8_t*) {
  const AtanCall call{guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1)};
  g_atan_calls.push_back(call);
  ctx.eax = static_cast<uint32_t>(Turns(call.first, call.second));
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kFromTurns = 0x1419E8, kToTurns = 0x143098, kLevelPitch = 0x148EC8;
constexpr float kDegreesPerTurnUnit = 360.0f / 65536;  // exact

class DirectionAngles : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_atan_calls.clear();
    v_ = Scratch();
    out_ = Scratch() + 0x100;
    WriteFloats(kFromTurns, {kDegreesPerTurnUnit});
  }
  uint32_t v_ = 0, out_ = 0;
};

TEST_F(DirectionAngles, TheHeadingIsTakenFromXAgainstMinusZ) {
  struct Case {
    std::vector<float> v;
    double degrees;
  };
  const Case cases[] = {{{1, 5, 0}, 90}, {{0, 0, 1}, 180}, {{-1, 0, -1}, -45}, {{0, 2, -3}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    guest::WriteBytes(v_, c.v.data(), 12);
    EXPECT_EQ(CallFloat(sub_000C0330, {v_}), c.degrees);
  }
}

TEST_F(DirectionAngles, TheTwoAnglesOfADirection) {
  WriteFloats(v_, {1, 3, 4});
  guest::Write32(v_ + 12, 0x7FC01234);  // w is copied as it is, even a NaN
  WriteFloats(out_, {-1, -1, -1, -1});
  CallCdecl(sub_000C0360, {out_, v_});
  ASSERT_EQ(g_atan_calls.size(), 2u);
  // (z, y) for the angle about x, then x against the y-z length.
  EXPECT_EQ(g_atan_calls[0].first, 4.0f);
  EXPECT_EQ(g_atan_calls[0].second, 3.0f);
  EXPECT_EQ(g_atan_calls[1].first, 1.0f);
  EXPECT_EQ(g_atan_calls[1].second, 5.0f);
  EXPECT_EQ(guest::ReadF32(out_), Turns(1, 5) * kDegreesPerTurnUnit);
  EXPECT_EQ(guest::ReadF32(out_ + 4), Turns(4, 3) * kDegreesPerTurnUnit);
  EXPECT_EQ(guest::ReadF32(out_ + 8), 0.0f);
  EXPECT_EQ(guest::Read32(out_ + 12), 0x7FC01234u);
}

TEST_F(DirectionAngles, ADirectionFromTwoAngles) {
  // Sine table entry i holds i; the image's scale into turn units is 1 and
  // pitches up to 10 are level.
  const uint32_t table = Scratch() + 0x1000;
  for (uint32_t i = 0; i < 0x4000; ++i) guest::WriteF32(table + 4 * i, static_cast<float>(i));
  guest::Write32(0x9C1258, table);
  WriteFloats(kToTurns, {1.0f});
  guest::WriteF64(kLevelPitch, 10.0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
    std::vector<float> out;  // (C1, ±S1·C2, S2·C1) with S = entry ((2 - a) >> 2), C = S + 0x1000
  };
  const Case cases[] = {
      // Angles -4 and -8 (truncated toward zero): S1 = 1, C1 = 4097, S2 = 2,
      // C2 = 4098; a level pitch negates y.
      {-4.7f, -8.9f, {4097, -4098, 8194}},
      {-4.0f, -12.0f, {4097, 4099, 12291}},       // steeper than level: the sign is kept
      {5.0f, 0.0f, {4095, -16383.0f * 4096, 0}},  // (2 - 5) >> 2 = -1 wraps to entry 16383
      {-4.0f, nan, {4097, -4096, 0}},             // NaN converts to 0 and counts as level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    WriteFloats(v_, {c.x, c.y, 0});
    guest::Write32(v_ + 12, 0xABCD);
    CallCdecl(sub_000C03E0, {out_, v_});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guest::ReadF32(out_ + 4 * i), c.out[i]) << i;
    EXPECT_EQ(guest::Read32(out_ + 12), 0xABCDu);
  }
}

}  // namespace
