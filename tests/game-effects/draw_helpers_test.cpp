// The blend switch, the orbit position and the colour fades.
#include <cmath>

#include "tests/game-effects/draw_fixture.h"

namespace draw_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace em = game::effects::emitter;

TEST_F(DrawTest, BlendModesAreSetOnceAndUnknownModesOnlyReport) {
  // A remembered mode that none of the calls uses, so that the first request for mode 0 counts as
  // a change.
  guest::Write32(ds::kBlendMode, 0xFFFFFFFF);
  // Four calls leave three lines: the repeated 0 is dropped, and mode 2 prints a message instead
  // of setting a blend.
  for (uint32_t mode : {0u, 0u, 1u, 2u}) CallCdecl(sub_0002BE40, {mode});
  EXPECT_THAT(Log(), ElementsAre("blend(8006,302,303,1500)", "blend(8006,302,1,1500)",
                                 "print(" + std::to_string(kBlendMessage) + ",2)"));
  Log().clear();
  // The unknown mode was remembered as well, so asking for it again does not report it twice.
  CallCdecl(sub_0002BE40, {2});
  EXPECT_THAT(Log(), IsEmpty());
  EXPECT_EQ(guest::Read32(ds::kBlendMode), 2u);
}

struct Orbit {
  float x, y, z;
};

class OrbitTest : public DrawTest {
 protected:
  // An emitter at (1, 2, 3) with phase 0.25, base radius −0.5 (its size
  // counts), cone angle −0.3 and height origin 1.
  uint32_t Emitter() {
    const uint32_t e = Data(em::kSize);
    guest::Fill(e, 0, em::kSize);
    WriteFloats(e + em::kPosition, {1, 2, 3});
    WriteFloats(e + orbit::kPhase, {0.25f});
    // Writes two neighbouring floats, the base radius and the cone angle. Their signs matter as
    // flags; the expected circle below uses 0.5 and 0.3.
    WriteFloats(e + orbit::kBaseRadius, {-0.5f, -0.3f});
    WriteFloats(e + orbit::kHeightOrigin, {1.0f});
    return e;
  }
  Orbit Run(uint32_t p) {
    const uint32_t out = Data(12);
    // The routine takes its arguments partly in registers: the particle in edx, and the addresses
    // for x on the stack, y in edi and z in esi.
    CallCdecl(sub_0002BEA0, {out}, {.edx = p, .esi = out + 8, .edi = out + 4});
    return {F32(out), F32(out + 4), F32(out + 8)};
  }
};
TEST_F(OrbitTest, WithoutAnEmitterTheParticleIsWhereItIs) {
  const Orbit o = Run(Particle({.flags = fl::kOrbit, .pos = {4, 5, 6}, .vel = {1, 2, 3}}));
  EXPECT_FLOAT_EQ(o.x, 4);
  EXPECT_FLOAT_EQ(o.y, 5);
  EXPECT_FLOAT_EQ(o.z, 6);
}

TEST_F(OrbitTest, CircleAroundTheEmitterTiltedByTheParticlesAngles) {
  const uint32_t e = Emitter();
  // Azimuth 1.25, radius scale 2, height 3 (2 above the origin), tilts
  // 0.4 about x and 0.2 about y.
  const uint32_t p = Particle({.flags = fl::kOrbit, .vel = {1.25f, 2, 3}, .emitter = e});
  // For an orbiting particle the gravity words hold the two tilts, as the velocity words hold
  // azimuth, radius scale and height.
  WriteFloats(p + pf::kGravity, {0.4f, 0.2f});
  // h is 3 − 1 = 2 and lambda 1.25 − 0.25 = 1. The radius is (2 × tan 0.3 + 0.5) × 2, about 2.237.
  const double h = 2, r = (h * std::tan(0.3) + 0.5) * 2, lambda = 1.0;
  const double x = r * std::cos(lambda), y = r * std::sin(lambda);
  // The tilt about y comes first; w is the z it gives, which the tilt about x then mixes with y.
  // Swapping the two tilts would change the result.
  const double w = std::cos(0.2) * h - std::sin(0.2) * x;
  const Orbit o = Run(p);
  EXPECT_NEAR(o.x, 1 + std::cos(0.2) * x + std::sin(0.2) * h, 1e-5);
  EXPECT_NEAR(o.y, 2 + std::cos(0.4) * y + std::sin(0.4) * w, 1e-5);
  EXPECT_NEAR(o.z, 3 + std::cos(0.4) * w - std::sin(0.4) * y, 1e-5);

  // With no radius scale only the height term is left.
  WriteFloats(p + pf::kVelocity + 4, {0.0f});
  const Orbit q = Run(p);
  EXPECT_NEAR(q.x, 1 + std::sin(0.2) * h, 1e-5);
  EXPECT_NEAR(q.y, 2 + std::sin(0.4) * std::cos(0.2) * h, 1e-5);
  EXPECT_NEAR(q.z, 3 + std::cos(0.4) * std::cos(0.2) * h, 1e-5);
}

TEST_F(DrawTest, ColourFadesSettleFromCurrentToTarget) {
  struct Case {
    uint16_t length, left;
    uint8_t current, target, expected;
  };
  // The result is target + (current − target) × left / length, with the ratio cut to 16 fraction
  // bits: 1/3 becomes 21845/65536, so 255 gives 84, not 85. Length 0 keeps the current value. In
  // the last case the wrapped ratio is −27892; 255 + 108 = 363, and the low byte is 107.
  const Case cases[] =
      {
          {10, 5, 200, 0, 100},        {10, 5, 0, 200, 100}, {0, 3, 77, 9, 77},
          {10, 10, 77, 9, 77},         {10, 0, 77, 9, 9},    {3, 1, 255, 0, 84},
          {60000, 40000, 0, 255, 107},  // left << 16 past the sign bit: the game's wrap
      };
  for (const Case& c : cases) {
    const uint32_t p = Particle({});
    guest::Write16(p + pf::kColourALength, c.length);
    guest::Write16(p + pf::kColourALeft, c.left);
    guest::Write16(p + pf::kColourBLength, c.length);
    guest::Write16(p + pf::kColourBLeft, c.left);
    for (uint32_t i = 0; i < 4; ++i) {
      guest::Write8(p + pf::kColourA + i, c.current);
      guest::Write8(p + pf::kColourATarget + i, c.target);
      // Colour B gets half of A's values, so a mix-up of the two colours shows in the results.
      guest::Write8(p + pf::kColourB + i, static_cast<uint8_t>(c.current / 2));
      guest::Write8(p + pf::kColourBTarget + i, static_cast<uint8_t>(c.target / 2));
    }
    const uint32_t out = Data(8);
    // Colour A goes to the address in edi and colour B to the one on the stack.
    CallCdecl(sub_0002BF9B, {out + 4}, {.ecx = p, .edi = out});
    // The four channels fade alike, so an expected 100 must read as 0x64646464.
    EXPECT_EQ(guest::Read32(out), 0x01010101u * c.expected) << c.length << " " << c.left;
    EXPECT_EQ(guest::Read8(out + 4),
              FadeByte(static_cast<uint8_t>(c.current / 2), static_cast<uint8_t>(c.target / 2),
                       c.left, c.length));
  }
}

}  // namespace
}  // namespace draw_test
