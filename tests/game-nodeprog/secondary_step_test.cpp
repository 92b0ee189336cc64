// The angle limits and the whole secondary step of one node.
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/cpu/guest_function.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"

// Checks how one node's secondary step limits and turns its orientation. The fixture writes a
// direction and the description's limits into guest memory, calls either the angle limiter alone
// or the whole step, then reads angles, flags and vectors back. Directions are written from
// degrees and read back as degrees through the game's own conversion routine, so expectations can
// be stated as angles. The tests that run several frames feed the state left by one call into the
// next, which is how damping and blending show up.
GUEST_DECLARE(000AD4A0);
GUEST_DECLARE(000ADD50);
GUEST_DECLARE(00079D80);

namespace nodeprog_test {
namespace {

class SecondaryStep : public SecondaryTest {
 protected:
  void SetUp() override {
    SecondaryTest::SetUp();
    for (uint32_t i = 0; i < 8; ++i) WriteFloats(0x991A18 + 8 * i, {1e4f, 1e-4f});
    WriteFloats(0x960E80, {0, 0, 0, 0});  // no goal
  }
  // A direction whose angles (tilt from x, turn about x from y toward z)
  // are the given degrees.
  void Orient(uint32_t at, double tilt, double turn) {
    // Tilt 60 and turn 0 give (0.5, 0.866, 0), a vector of unit length.
    const double t = tilt * kDegree, u = turn * kDegree;
    WriteFloats(at, {static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t) * std::cos(u)),
                     static_cast<float>(std::sin(t) * std::sin(u)), 0});
  }
  static constexpr double kDegree = 3.141592653589793 / 180;
  // The tilt and turn of the state's orientation.
  std::pair<float, float> AnglesOf(uint32_t at) {
    const uint32_t a = Data(16);
    CallCdecl(sub_00079D80, {a, at});
    return {F(a), F(a + 4)};
  }
  // The routine takes one stack argument and expects the node index, the node array and the state
  // in eax, ecx and esi, so index and state must belong together.
  void Limit(uint32_t i) {
    CallCdecl(sub_000AD4A0, {0x9C0B20}, {.eax = i, .ecx = nodes_, .esi = State(i)});
  }
  // The limits are signed degrees in 16-bit fields; the casts keep the bits, so -30 is stored as
  // 0xFFE2.
  void Limits(uint32_t d, int16_t turn_gain, int16_t max_tilt, int16_t low, int16_t high) {
    guest::Write16(d + 24, static_cast<uint16_t>(turn_gain));
    guest::Write16(d + 26, static_cast<uint16_t>(max_tilt));
    guest::Write16(d + 28, static_cast<uint16_t>(low));
    guest::Write16(d + 30, static_cast<uint16_t>(high));
  }
};

TEST_F(SecondaryStep, TurnLimitsActStrictlyBeyondAndRememberTheirSide) {
  const uint32_t d = Describe(1, 0);
  Limits(d, 0, 170, -30, 30);
  struct Step {
    float turn;
    float want_turn;  // NaN: not rewritten
    // The 0x600 bits expected afterwards. They carry into the next row, so the order of the rows
    // matters: 45 is held at 30 and sets 0x400, and the -45 after it is then still held at 30, not
    // -30. Coming back inside at -10 clears the side.
    uint32_t side;
  } steps[] = {
      {10, NAN, 0},  {45, 30, 0x400},   {-45, 30, 0x400},
      {-10, NAN, 0}, {-45, -30, 0x200}, {45, -30, 0x200},
  };
  for (const Step& s : steps) {
    Orient(State(1) + 20, 60, s.turn);
    // Keeps the side bits of the step before but drops 0x80000000, so that bit, if found set,
    // comes from this call.
    guest::Write32(State(1) + 4, (Flags(1) & 0x600) | 0x5);
    const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(guest::Host(State(1) + 20)),
                                      reinterpret_cast<const uint8_t*>(guest::Host(State(1) + 36)));
    Limit(1);
    EXPECT_EQ(Flags(1) & 0x600, s.side) << s.turn;
    if (std::isnan(s.want_turn)) {
      EXPECT_EQ(std::memcmp(before.data(), guest::Host(State(1) + 20), 16), 0) << s.turn;
      EXPECT_FALSE(Flags(1) & 0x80000000) << s.turn;
    } else {
      EXPECT_EQ(F(kTemp + 4), s.want_turn) << s.turn;
      EXPECT_TRUE(Flags(1) & 0x80000000) << s.turn;
    }
  }

  // A turn exactly at a limit is inside: with both limits at 0, a direction
  // in the x-y plane (turn 0) is not rewritten.
  Limits(d, 0, 170, 0, 0);
  WriteFloats(State(1) + 20, {0.6f, 0.8f, 0, 0});
  guest::Write32(State(1) + 4, 0x5);
  Limit(1);
  // The whole word is compared: neither a side bit nor 0x80000000 may have been added.
  EXPECT_EQ(Flags(1), 0x5u);
  ExpectVec(State(1) + 20, {0.6f, 0.8f, 0});
}

TEST_F(SecondaryStep, MaximumTiltAndTargetTiltStayInRange) {
  const uint32_t d = Describe(1, 0);
  Limits(d, 0, 40, -90, 90);
  Orient(State(1) + 20, 60, 0);
  Limit(1);
  EXPECT_EQ(F(kTemp), 40.0f);
  // The limit is exact in the angles at kTemp, but this value is worked out again from the
  // rewritten vector, hence the tolerance.
  EXPECT_NEAR(AnglesOf(State(1) + 20).first, 40, 0.05);

  // A reference node at tilt 170 with gain 2 asks for 340: the tilt stops at
  // 180.
  WriteFloats(0x14125C, {90.0f});  // falloff range
  WriteFloats(0x148EC0, {0.01f});  // falloff slope
  Limits(d, 0, 180, -90, 90);
  guest::Write32(State(1), 0x40);
  guest::Write16(State(1) + 90, 0x10 | 0xC);
  guest::Write8(d + 34, 2);
  Orient(Node(2) + 36, 170, 0);
  for (int frame = 0; frame < 3; ++frame) {
    // The frame starts from tilt 170 again while the rest of the state carries over; repeated
    // calls must not push the tilt past 180.
    Orient(State(1) + 20, 170, 0);
    Limit(1);
    EXPECT_EQ(F(kTemp), 180.0f);
    EXPECT_GE(AnglesOf(State(1) + 20).first, 179.9f);
  }
}

TEST_F(SecondaryStep, ReferenceModeAlwaysRewrites) {
  const uint32_t d = Describe(1, 0x20000);
  Limits(d, 0, 170, -30, 30);
  guest::WriteF64(0x148EC8, 10.0);
  guest::Write16(d + 34, 2);  // node 2 faces x: turn 0, inside the threshold
  Orient(State(1) + 20, 20, 5);
  Limit(1);
  // Turn 5 lies inside -30 to 30, where a description made with 0 leaves the direction alone; here
  // it is rewritten all the same.
  EXPECT_TRUE(Flags(1) & 0x80000000);
  EXPECT_EQ(F(kTemp + 4), 0.0f);  // turned to restAngle
  EXPECT_NEAR(F(kTemp), 20, 0.05);
}

TEST_F(SecondaryStep, SimpleModeDrivesThePositionOffset) {
  const uint32_t d = Describe(1, 0x1000000);
  WriteFloats(d + 16, {0.5f});  // velocity clamp
  WriteFloats(d + 8, {1.0f});
  WriteFloats(d + 20, {1.0f});
  WriteFloats(0x1419DC, {0.1f});
  WriteFloats(State(1) + 68, {1, 7, -7});  // a large movement since the last step
  WriteFloats(Node(1) + 4, {0.5f, 0.02f, -0.02f, 0});
  const std::vector<float> orientation = {F(State(1) + 20), F(State(1) + 24), F(State(1) + 28)};
  for (int frame = 0; frame < 4; ++frame) {
    CallCdecl(sub_000ADD50, {instance_, States(), nodes_, 1});
    EXPECT_EQ(F(State(1) + 52), 1.0f);
    EXPECT_EQ(F(State(1) + 36), 0.0f);
    EXPECT_LE(std::fabs(F(Node(1) + 8)), 0.03f);
    EXPECT_LE(std::fabs(F(Node(1) + 12)), 0.03f);
    // The bound is the 0.5 clamp times 0.9, or 0.45, with a little room for rounding.
    EXPECT_LE(std::fabs(F(State(1) + 40)), 0.5f * 0.9f + 1e-6f);
  }
  // The x offset loses a quarter per frame: after four frames 0.5 becomes 0.158203125, which a
  // float holds exactly, so equality can be asked for.
  EXPECT_EQ(F(Node(1) + 4), 0.5f * 0.75f * 0.75f * 0.75f * 0.75f);
  ExpectVec(State(1) + 20, {orientation[0], orientation[1], orientation[2]});
  ExpectVec(State(1) + 68, {1, 2, 3});
  EXPECT_EQ(guest::Read32(Node(1)) & 0x1C0, 0x1C0u);
}

TEST_F(SecondaryStep, FullModeMovesTheNodeHalfwayAndKeepsTheWorldMatrix) {
  const uint32_t d = Describe(1, 0);
  WriteFloats(d + 4, {1.0f});  // a downward push
  WriteFloats(d + 8, {1.0f});
  Limits(d, 0, 180, -180, 180);
  // Already the position the step stores, so the first frame sees no movement and the push alone
  // turns the node.
  WriteFloats(State(1) + 68, {1, 2, 3});
  std::vector<uint8_t> world(48);
  guest::ReadBytes(Scene(1) + 68, world.data(), 48);
  for (int frame = 0; frame < 3; ++frame) {
    // Must be read before the call, which overwrites the node's orientation with the midpoint: a
    // component of 1 with a target of 0 becomes 0.5.
    const float before[3] = {F(Node(1) + 36), F(Node(1) + 40), F(Node(1) + 44)};
    CallCdecl(sub_000ADD50, {instance_, States(), nodes_, 1});
    ASSERT_TRUE(Flags(1) & 0x80000000);
    for (uint32_t k = 0; k < 3; ++k) {
      const float target = F(State(1) + 20 + 4 * k);
      EXPECT_NEAR(F(Node(1) + 36 + 4 * k), before[k] + (target - before[k]) * 0.5f, 1e-6f);
    }
    std::vector<uint8_t> after(48);
    guest::ReadBytes(Scene(1) + 68, after.data(), 48);
    EXPECT_EQ(after, world);
    ExpectVec(State(1) + 68, {1, 2, 3});
  }
  EXPECT_LT(F(State(1) + 24), -0.1f);  // the push turned it down
}

}  // namespace
}  // namespace nodeprog_test
