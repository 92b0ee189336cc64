// Angle lookups, directions, bases around a direction and the part lookup.
#include "game/angles/angle_tables.h"
#include "tests/game-scene/scene_fixture.h"

GUEST_DECLARE(0009D7C0);
GUEST_DECLARE(0009D8C0);
GUEST_DECLARE(0009D930);
GUEST_DECLARE(0009D830);
GUEST_DECLARE(0009D9A0);
GUEST_DECLARE(0009DA30);
GUEST_DECLARE(0009DE40);
GUEST_DECLARE(0009E000);
GUEST_DECLARE(0009E1F0);
GUEST_DECLARE(0009DA70);
GUEST_DECLARE(0009DAB0);

namespace scene_test {
namespace {

using testing::ElementsAre;

// Factor that the float variant multiplies its angles by before truncating them to integers. The
// test sets it to 4 to get easy numbers.
constexpr uint32_t kFloatAngleScale = 0x1419E0;
// Address of a double, so it is written with WriteF64 and takes eight bytes. The basis test sets
// it before each group of calls.
constexpr uint32_t kSteepY = 0x148A28;

// Table lookups, vector helpers, basis builders and the part lookup are all called directly on
// small inputs in guest memory. The angle tests choose between two sine tables: one returns its
// own index to check rounding, the other holds real sines to check directions. A test must install
// one of them before it calls an angle routine.
class Helpers : public SceneTest {
 protected:
  // A sine table whose entry k holds k, so a result names the entry read.
  void IndexTable() {
    // 16384 floats of four bytes fill the 0x10000 bytes exactly. Integers of this size are exact
    // in a float, so results can be compared without a tolerance.
    const uint32_t table = Alloc(0x10000);
    for (uint32_t k = 0; k < 16384; ++k) guest::WriteF32(table + 4 * k, static_cast<float>(k));
    guest::Write32(angles::kSineTablePointer, table);
  }
  void SineTable() {
    const uint32_t table = Alloc(0x10000);
    for (uint32_t k = 0; k < 16384; ++k) {
      guest::WriteF32(table + 4 * k,
                      static_cast<float>(std::sin(2 * std::numbers::pi * k / 16384)));
    }
    guest::Write32(angles::kSineTablePointer, table);
  }
  // The output starts as -7 in each component, so one that is not written shows up in the result.
  // Both arguments go in as raw words, and a float has to be wrapped in guest::F.
  std::vector<float> Call3(X86Function f, uint32_t a, uint32_t b) {
    const uint32_t out = Put({-7, -7, -7, -7});
    CallCdecl(f, {out, a, b});
    return Get(out, 3);
  }
  // Columns 0..2 of a 3x4 matrix, then its translation column.
  static std::vector<float> Columns(uint32_t m) {
    // The matrix is stored row by row, so a column takes every fourth element: 0, 4, 8 for the
    // first and 3, 7, 11 for the translation.
    const std::vector<float> e = Get(m, 12);
    return {e[0], e[4], e[8], e[1], e[5], e[9], e[2], e[6], e[10], e[3], e[7], e[11]};
  }
};

TEST_F(Helpers, AnglesRoundToTheNearestEntryAndWrap) {
  IndexTable();
  struct Case {
    uint32_t angle;
    float sine_entry;
  };
  // Four angle units share one entry and halves round up: 1 is 0.25 and gives 0, 2 is 0.5 and
  // gives 1, 0xFFFB is 16382.75 and gives 16383. 0xFFFE rounds to 16384, which wraps to 0, and
  // bits above the low sixteen drop out in the same way.
  for (const Case& c : {Case{0x4000, 4096}, Case{1, 0}, Case{2, 1}, Case{0xFFFE, 0},
                        Case{0x1FFFE, 0}, Case{0xFFFB, 16383}}) {
    // DirectionFromPitchYaw's y is the sine of the pitch alone.
    EXPECT_EQ(Call3(sub_0009D7C0, c.angle, 0)[1], c.sine_entry) << std::hex << c.angle;
  }
  // AnglesToDirection's y is the cosine of b: entry 8192 for a quarter turn.
  EXPECT_EQ(Call3(sub_0009D8C0, 0x4000, 0)[1], 8192);
}

TEST_F(Helpers, FloatAnglesTruncateTowardZero) {
  IndexTable();
  WriteFloats(kFloatAngleScale, {4.0f});
  // -0.6 · 4 = -2.4 truncates to -2, which reads entry 4096 for cos b (-3 would read 4095).
  EXPECT_EQ(Call3(sub_0009D830, guest::F(-0.6f), 0), Call3(sub_0009D8C0, 0xFFFFFFFE, 0));
  // The comparison above only shows that both routines agree; this one fixes the entry itself.
  EXPECT_EQ(Call3(sub_0009D830, guest::F(-0.6f), 0)[1], 4096);
}

TEST_F(Helpers, DirectionsOfTheRealTable) {
  SineTable();
  for (uint32_t c : {0u, 0x1234u, 0x8000u}) {
    // With the first angle at 0 the second has no effect, and the result is exact because entries
    // 0 and 4096 are exactly 0 and 1. The sign of a zero does not matter to float equality.
    EXPECT_THAT(Call3(sub_0009D8C0, 0, c), ElementsAre(-0.0f * 0, 1, 0)) << c;
    EXPECT_THAT(Call3(sub_0009D930, 0, c), ElementsAre(1, 0, -0.0f * 0)) << c;
  }
  const uint32_t src = Put({0x4000, 0, 0, 0}), out = Put({-7, -7, -7, -7});
  // The fourth word must be carried over from source to output bit for bit, so it holds a pattern
  // that is easy to recognise.
  guest::Write32(src + 12, 0xDEADBEEF);
  CallCdecl(sub_0009D9A0, {out, src});
  EXPECT_THAT(Get(out, 3), testing::Pointwise(testing::FloatNear(1e-6), {0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(guest::Read32(out + 12), 0xDEADBEEFu);
}

TEST_F(Helpers, LerpTakesXAndYOnly) {
  const uint32_t out = Put({9, 9, 9});
  // The factor is the weight of the first vector, not the second: 1 returns the first, and 0.25
  // gives 0.25 * 1 + 0.75 * 5 = 4. The third component keeps its old 9.
  CallCdecl(sub_0009DA30, {out, Put({1, 2, 3}), Put({5, 6, 7}), guest::F(1.0f)});
  EXPECT_THAT(Get(out, 3), ElementsAre(1, 2, 9));
  CallCdecl(sub_0009DA30, {out, Put({1, 2, 3}), Put({5, 6, 7}), guest::F(0.25f)});
  EXPECT_THAT(Get(out, 3), ElementsAre(4, 5, 9));
}

TEST_F(Helpers, BasesAroundADirection) {
  guest::WriteF64(kSteepY, 0.5);
  // The nines must be overwritten by the three axes, while 1, 2, 3 in the translation column must
  // survive each call.
  const uint32_t m = Put({9, 9, 9, 1, 9, 9, 9, 2, 9, 9, 9, 3});
  CallCdecl(sub_0009DE40, {m, Put({0, 1, 0})});
  EXPECT_THAT(Columns(m), ElementsAre(0, 0, 1, 0, 1, 0, -1, 0, 0, 1, 2, 3));

  guest::WriteF64(kSteepY, 0.0);
  // The middle argument chooses the column that receives the direction: 0 puts (1, 0, 0) in the
  // first column and 2, further down, puts it in the third.
  CallCdecl(sub_0009E1F0, {m, 0, Put({1, 0, 0})});
  EXPECT_THAT(Columns(m), ElementsAre(1, 0, 0, 0, 0, -1, 0, 1, 0, 1, 2, 3));
  CallCdecl(sub_0009E1F0, {m, 2, Put({1, 0, 0})});
  EXPECT_THAT(Columns(m), ElementsAre(0, -1, 0, 0, 0, -1, 1, 0, 0, 1, 2, 3));

  // The unit variant normalises first; a zero direction is used as it is.
  guest::WriteF64(kSteepY, 0.5);
  CallCdecl(sub_0009E000, {m, Put({0, 2, 0})});
  EXPECT_THAT(Columns(m), ElementsAre(0, 0, 1, 0, 1, 0, -1, 0, 0, 1, 2, 3));
  // A zero vector has no length to divide by, so the axes come out as zeros rather than NaN.
  CallCdecl(sub_0009E000, {m, Put({0, 0, 0})});
  EXPECT_THAT(Columns(m), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3));
}

TEST_F(Helpers, PartLookupRemapsBelowTheCountOnly) {
  const uint32_t nodes = Alloc(180 * 6);
  // Records are 180 bytes apart with the scene node at 168. Record i holds 0x1000 * (i + 1), so
  // the returned value tells which record was used.
  for (uint32_t i = 0; i < 6; ++i) guest::Write32(nodes + 180 * i + 168, 0x1000 * (i + 1));
  const uint32_t instance = Alloc(64);
  guest::Write32(instance + 56, nodes);
  const uint32_t remap = Alloc(8), facing = Alloc(8), empty = Alloc(4);
  // The first number is the count and the rest are record indices: part 0 goes to record 5
  // (0x6000) and part 1 to record 3 (0x4000).
  guest::WriteBytes(remap, std::array<int16_t, 3>{2, 5, 3}.data(), 6);
  guest::WriteBytes(facing, std::array<int16_t, 2>{1, 4}.data(), 4);
  const uint32_t map = Alloc(44);
  guest::Write32(map + 36, remap);
  guest::Write32(map + 40, facing);
  const auto node = [&](uint32_t part) { return CallCdecl(sub_0009DAB0, {map, instance, part}); };
  EXPECT_EQ(node(0), 0x6000u);
  EXPECT_EQ(node(1), 0x4000u);
  EXPECT_EQ(node(2), 0x3000u);  // at the count: the node array directly
  EXPECT_EQ(CallCdecl(sub_0009DA70, {map, instance, 1}), 0x4000u + kWorld);
  // Writing 4 to the first byte switches to the other table, whose count is 1. Part 0 goes to
  // record 4, and part 1, now at the count, is used directly.
  guest::Write8(map, 4);
  EXPECT_EQ(node(0), 0x5000u);
  EXPECT_EQ(node(1), 0x2000u);
  // A table with count 0 remaps nothing, so part 0 is record 0.
  guest::Write32(map + 40, empty);
  EXPECT_EQ(node(0), 0x1000u);
}

}  // namespace
}  // namespace scene_test
