// The angle tables and angle utilities, on tables built from the constants
// the game's own tables assume.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "game/angles/angle_tables.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-core/fake_heap.h"
#include "tests/game-core/maths_image.h"

GUEST_DECLARE(000799B0);
GUEST_DECLARE(00079A60);
GUEST_DECLARE(00079AB0);
GUEST_DECLARE(00079C50);
GUEST_DECLARE(00079C70);
GUEST_DECLARE(00079CA0);
GUEST_DECLARE(00079D10);
GUEST_DECLARE(00079D80);
GUEST_DECLARE(00079E00);
GUEST_DECLARE(00079EA0);

namespace game_core {
namespace {

using guest::F;
using ::testing::ElementsAre;

// The sine table has 16384 entries to a turn, so one step is 360 / 16384 = 180 / 8192 degrees.
const float kSineStep = 180.0f / 8192;  // with the maths fixture's pi/180: pi/8192 per entry
// Turns radians into units of 65536 to a turn: pi / 4 becomes 8192, or 0x2000.
const float kAtanToAngle = static_cast<float>(32768 / std::numbers::pi);
const float kDegreesPerUnit = 360.0f / 65536;

class AnglesTest : public MathsTest {
 protected:
  void SetUp() override {
    MathsTest::SetUp();
    WriteFloats(0x144FD8, {kSineStep});
    WriteFloats(0x144FD4, {1.0f / 2048});      // Kt
    WriteFloats(0x144FD0, {kAtanToAngle});     // Kr
    WriteFloats(0x144FDC, {2048.0f});          // Ki
    WriteFloats(0x141A9C, {kDegreesPerUnit});  // Kd
    WriteFloats(0x1419E8, {kDegreesPerUnit});  // Ke
    WriteFloats(0x140EBC, {-2.0f});            // Kv
    // The fake heap starts 0x80000 into the scratch area, which keeps the tables clear of the
    // small vectors the tests write at its start. It has to be reset before the build below
    // allocates from it, and the constants above must be in place by then too.
    fake_heap::Reset(Scratch() + 0x80000, 0x80000);
    CallCdecl(sub_000799B0);
  }
  static uint32_t Sines() { return guest::Read32(angles::kSineTablePointer); }
  static uint32_t Atans() { return guest::Read32(angles::kAtanTablePointer); }
  // The result is read as a signed 32-bit value, so half a turn can come back as +0x8000 and
  // angles below the x axis as negative numbers.
  int32_t Atan2(float y, float x) {
    return static_cast<int32_t>(CallCdecl(sub_00079AB0, {F(y), F(x)}));
  }
};

TEST_F(AnglesTest, TablesAreBuiltInTwoGameHeapBlocks) {
  ASSERT_EQ(fake_heap::g_allocs.size(), 2u);
  EXPECT_EQ(fake_heap::g_allocs[0].heap, 0x9C1240u);
  // 16384 floats of 4 bytes; the second block is 2049 entries of 2 bytes.
  EXPECT_EQ(fake_heap::g_allocs[0].size, 0x10000u);
  EXPECT_EQ(fake_heap::g_allocs[1].size, 4098u);
  EXPECT_NE(Sines(), 0u);
  EXPECT_NE(Atans(), 0u);
  // In double precision, as the control word starts.
  const double quarter =
      std::sin((4096.0 * kSineStep) * static_cast<float>(std::numbers::pi / 180));
  EXPECT_EQ(guest::ReadF32(Sines() + 4 * 0x1000), static_cast<float>(quarter));
  EXPECT_EQ(guest::ReadF32(Sines()), 0.0f);
  EXPECT_EQ(guest::Read16(Atans()), 0);
  // Entry i holds the angle of the ratio i / 2048, cut to a whole unit, so entry 1024 is the ratio
  // 0.5: 4836.
  EXPECT_EQ(guest::Read16(Atans() + 2 * 1024),
            static_cast<uint16_t>(std::trunc(std::atan(0.5) * kAtanToAngle)));
  EXPECT_EQ(guest::Read16(Atans() + 2 * 2047),
            static_cast<uint16_t>(std::trunc(std::atan(2047.0 / 2048) * kAtanToAngle)));
  // The last entry is the ratio 1, an eighth of a turn. The literal matters because truncating a
  // product just under 8192 would give 0x1FFF.
  EXPECT_EQ(guest::Read16(Atans() + 2 * 2048), 0x2000);
}

TEST_F(AnglesTest, AtanLookupAtTheEnds) {
  // A ratio of exactly 1 reads entry 2048, which is why the table has one entry more than 2048.
  EXPECT_EQ(CallCdecl(sub_00079A60, {F(1.0f)}), 0x2000u);
  EXPECT_EQ(CallCdecl(sub_00079A60, {F(0.0f)}), 0u);
  EXPECT_EQ(CallCdecl(sub_00079A60, {F(-0.0f)}), 0u);
}

TEST_F(AnglesTest, Atan2AngleByOctant) {
  struct Case {
    float y, x;
    int32_t angle;
  };
  // The table covers ratios from 0 to 1 only, so the smaller component is divided by the larger
  // and the octant decides how the entry is used. For y 2, x 1 the ratio is again 0.5 and the
  // angle is 0x4000 - T(0.5) = 16384 - 4836 = 11548. On the negative x axis both zeros of y give
  // +0x8000.
  const int32_t t_half = guest::Read16(Atans() + 2 * 1024);  // T(0.5)
  for (const Case& c :
       {Case{1, 1, 0x2000}, Case{1, -1, 0x6000}, Case{-1, -1, -0x6000}, Case{-1, 1, -0x2000},
        Case{0, -1, 0x8000}, Case{-0.0f, -1, 0x8000}, Case{0, 0, 0}, Case{1, 0, 0x4000},
        Case{0, 1, 0}, Case{-1, 0, -0x4000}, Case{-1, -0.0f, -0x4000}, Case{1, 2, t_half},
        Case{2, 1, 0x4000 - t_half}, Case{2, -1, 0x4000 + t_half}, Case{1, -2, 0x8000 - t_half},
        Case{-1, 2, -t_half}, Case{-2, 1, -0x4000 + t_half}, Case{-2, -1, -0x4000 - t_half},
        Case{-1, -2, -0x8000 + t_half}}) {
    EXPECT_EQ(Atan2(c.y, c.x), c.angle) << "y " << c.y << " x " << c.x;
  }
}

// Markers in the sine table show which entry each angle reads.
TEST_F(AnglesTest, DirectionsReadTheSineTableByItsIndexRules) {
  guest::WriteF32(Sines(), 0.25f);
  guest::WriteF32(Sines() + 4 * 0x1000, 0.5f);
  guest::WriteF32(Sines() + 4 * 0x3FFF, 0.125f);
  guest::WriteF32(Sines() + 4 * 0x0FFF, 0.375f);
  const uint32_t out = Scratch();
  CallCdecl(sub_00079CA0, {out, 0xFFFE, 0});  // (0xFFFE + 2) >> 2 wraps to entry 0
  // With a and b the two angles, the result is (cos a cos b, sin b, sin a cos b). Both read entry
  // 0 for the sine, 0.25, and entry 0x1000 for the cosine, 0.5, giving 0.5 x 0.5, 0.25 and 0.25 x
  // 0.5.
  EXPECT_THAT(Get(out, 3), ElementsAre(0.25f, 0.25f, 0.125f));
  CallCdecl(sub_00079CA0, {out, 0xFFFD, 0});  // sine entry 0x3FFF, cosine entry 0xFFF
  // Now sin a is 0.125 and cos a is 0.375, so x is 0.375 x 0.5 and z is 0.125 x 0.5.
  EXPECT_THAT(Get(out, 3), ElementsAre(0.1875f, 0.25f, 0.0625f));
  CallCdecl(sub_00079E00, {out, 0xFFFE, 0, F(4)});
  // The first direction again, scaled by the length 4.
  EXPECT_THAT(Get(out, 3), ElementsAre(1, 1, 0.5f));
}

TEST_F(AnglesTest, AnglesOfVectors) {
  const uint32_t v = Scratch(), out = Scratch() + 64;
  WriteFloats(v, {1, 5, 1});
  // The y of 5 plays no part: x and z are equal, so the heading is an eighth of a turn.
  EXPECT_EQ(CallCdecl(sub_00079C50, {v}), 0x2000u);  // heading in x-z
  WriteFloats(v, {3, 5, 4});
  EXPECT_EQ(CallCdecl(sub_00079C70, {v}), 0x2000u);  // elevation over 5 in x-z
  WriteFloats(v, {1, 1, 0, 2});
  CallCdecl(sub_00079D10, {out, v});
  EXPECT_THAT(Get(out, 3),
              ElementsAre(2 * static_cast<float>(std::numbers::pi / 180), 0.0f, 45.0f));
  WriteFloats(v, {0, 1, 1, 7});
  CallCdecl(sub_00079D80, {out, v});
  // The heading of x 0, z 1 is a quarter turn, the elevation of 1 over 1 is 45 degrees, and the
  // fourth value is carried over.
  EXPECT_THAT(Get(out, 4), ElementsAre(90, 45, 0, 7));
}

TEST_F(AnglesTest, ReflectionDampsOnlyVelocitiesIntoTheSurface) {
  const uint32_t v = Scratch(), n = Scratch() + 16;
  WriteFloats(n, {0, 1, 0});
  WriteFloats(v, {1, -2, 0.5f});
  CallCdecl(sub_00079EA0, {v, n, F(0.25f)});
  // The velocity runs against the normal (dot product -2), so it is mirrored to (1, 2, 0.5) and
  // scaled by 1 - 0.25 = 0.75, in place.
  EXPECT_THAT(Get(v, 3), ElementsAre(0.75f, 1.5f, 0.375f));
  WriteFloats(v, {1, 2, 0.5f});
  CallCdecl(sub_00079EA0, {v, n, F(0.25f)});
  // Here the dot product is +2, the velocity already leaves the surface, and neither the mirroring
  // nor the damping applies.
  EXPECT_THAT(Get(v, 3), ElementsAre(1, 2, 0.5f));
}

}  // namespace
}  // namespace game_core
