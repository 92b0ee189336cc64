// The output-first vector helpers, the matrix wrappers, the axis rotation by
// a turn-unit angle and the node-number check.
#include <gtest/gtest.h>

#include "game/camera/camera.h"
#include "tests/game-camera/camera_fixture.h"

namespace {

using camera_test::Point;
using CameraVectorHelpers = camera_test::CameraTest;

TEST_F(CameraVectorHelpers, NormalisingScalesByTheImageUnitAndSkipsTheZeroVector) {
  // A unit of 2 instead of 1 shows that the length is divided into the value in memory: (3, 0, 4)
  // has length 5, so the factor is 2 / 5.
  WriteFloats(camera::kUnit, {2.0f});
  const uint32_t v = Put({3, 0, 4}), out = Put({9, 9, 9});
  CallCdecl(sub_0003C400, {out, v});
  const float k = 2.0f / 5.0f;
  EXPECT_EQ(Get(out), (Point{3 * k, 0, 4 * k}));
  Set(v, {0, 0, 0});
  // The 9s are a marker: a zero vector has no length to divide by, and the output must stay
  // unwritten.
  Set(out, {9, 9, 9});
  CallCdecl(sub_0003C400, {out, v});
  EXPECT_EQ(Get(out), (Point{9, 9, 9}));
}

TEST_F(CameraVectorHelpers, ArithmeticIsSinglePrecisionAndMayWriteOverItsInputs) {
  const uint32_t a = Put({1, 2, 3}), b = Put({0.5f, -4, 8}), out = Put({});
  CallCdecl(sub_0003C440, {a, a, b});  // out is the first input
  EXPECT_EQ(Get(a), (Point{1.5f, -2, 11}));
  // Taking b off the sum gives back the first a exactly, since all these values are exact in
  // binary.
  CallCdecl(sub_0003C470, {out, a, b});
  EXPECT_EQ(Get(out), (Point{1, 2, 3}));
  CallCdecl(sub_0003C3D0, {out, out, guest::F(0.25f)});
  EXPECT_EQ(Get(out), (Point{0.25f, 0.5f, 0.75f}));
  // 1e8 + 1 + (-1e8) loses the 1 when the sum is rounded to a float first.
  Set(a, {1e8f, 0, 0});
  Set(b, {1, 0, 0});
  const uint32_t c = Put({-1e8f, 0, 0});
  CallCdecl(sub_0003C440, {out, a, b});
  // Floats near 1e8 are 8 apart, so 1e8 + 1 is stored in out as 1e8 and adding -1e8 leaves 0. A
  // sum kept at higher precision would leave 1.
  CallCdecl(sub_0003C440, {out, out, c});
  EXPECT_EQ(Get(out).x, 0.0f);
}

TEST_F(CameraVectorHelpers, TheBlendRunsFromItsThirdArgumentToItsSecond) {
  // Most of these decimals have no exact binary form, so a blend that only came close to its end
  // points would fail the exact comparisons at 1 and 0.
  const uint32_t b = Put({3.1f, -7.3f, 0.125f}), a = Put({-2.9f, 5.7f, 96.5f}), out = Put({});
  CallCdecl(sub_0003C4A0, {out, b, a, guest::F(1.0f)});
  EXPECT_EQ(Get(out), Get(b));
  CallCdecl(sub_0003C4A0, {out, b, a, guest::F(0.0f)});
  EXPECT_EQ(Get(out), Get(a));
  Set(b, {4, 0, -2});
  Set(a, {0, 8, 2});
  CallCdecl(sub_0003C4A0, {b, b, a, guest::F(0.5f)});  // out is the second argument
  EXPECT_EQ(Get(b), (Point{2, 4, 0}));
}

TEST_F(CameraVectorHelpers, DotAndCrossProducts) {
  const uint32_t x = Put({1, 0, 0}), y = Put({0, 1, 0}), out = Put({});
  CallCdecl(sub_0003C520, {out, x, y});
  EXPECT_EQ(Get(out), (Point{0, 0, 1}));
  CallCdecl(sub_0003C520, {out, y, x});
  EXPECT_EQ(Get(out), (Point{0, 0, -1}));
  const uint32_t a = Put({1.5f, -2, 3}), b = Put({4, 0.5f, -6});
  CallCdecl(sub_0003C520, {out, a, b});
  const Point ab = Get(out);
  CallCdecl(sub_0003C520, {out, b, a});
  EXPECT_EQ(Get(out), (Point{-ab.x, -ab.y, -ab.z}));
  // Worked out, (12 - 1.5, 12 + 9, 0.75 + 8) = (10.5, 21, 8.75).
  EXPECT_EQ(ab, (Point{-2 * -6 - 3 * 0.5f, 3 * 4 - 1.5f * -6, 1.5f * 0.5f - -2 * 4}));
  // The dot product is a 32-bit float: (1 + 2^-30) - 1 loses the small part.
  Set(a, {1, 1, -1});
  Set(b, {1, std::ldexp(1.0f, -30), 1});
  // 2^-30 on its own fits a float, so a result of 0 shows that the running sum is rounded, not
  // just the final value.
  EXPECT_EQ(CallFloat(sub_0003C4E0, {a, b}), 0.0);
}

TEST_F(CameraVectorHelpers, MatrixWrappersTakeTheOutputFirst) {
  const uint32_t m = Put({0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30}), p = Put({1, 2, 3}),
                 out = Put({});
  CallCdecl(sub_0003C560, {out, m, p});
  // The rows give -2 + 10, 1 + 20 and 3 + 30; the next call uses the same rows without the
  // translation.
  EXPECT_EQ(Get(out), (Point{8, 21, 33}));
  CallCdecl(sub_0003C580, {out, m, p});
  EXPECT_EQ(Get(out), (Point{-2, 1, 3}));
  const uint32_t t = Take(48);
  CallCdecl(sub_0003C5A0, {t, m});
  // The transpose of a rotation is its inverse, so it takes (-2, 1, 3) back to p, here with out as
  // both input and output.
  CallCdecl(sub_0003C580, {out, t, out});
  EXPECT_EQ(Get(out), (Point{1, 2, 3}));
  // Byte 12 is the first row's translation, 10 in m; the transpose holds 0 there.
  EXPECT_EQ(guest::ReadF32(t + 12), 0.0f);
}

TEST_F(CameraVectorHelpers, AxisRotationRoundsTheAngleToItsTableEntry) {
  // A table whose entry i holds i shows which entries were taken.
  for (int i = 0; i < 16384; ++i) guest::WriteF32(sines_ + 4 * i, static_cast<float>(i));
  const uint32_t m = Take(48);
  // The sine entry is (angle + 2) / 4 rounded down and wrapped at 16384: 2 gives 1, and 65534
  // gives 16384, which wraps to 0. The cosine is read 4096 entries further on, so 49152 takes
  // 12288 for the sine and 12288 + 4096 = 16384, again entry 0, for the cosine.
  struct Case {
    uint32_t angle;
    float sine, cosine;
  } cases[] = {{0, 0, 4096},     {1, 0, 4096},     {2, 1, 4097},
               {65534, 0, 4096}, {65535, 0, 4096}, {49152, 12288, 0}};
  for (const Case& c : cases) {
    CallCdecl(sub_0003C5C0, {m, 'Z', c.angle});
    EXPECT_EQ(guest::ReadF32(m), c.cosine) << c.angle;
    EXPECT_EQ(guest::ReadF32(m + 16), c.sine) << c.angle;
  }
  guest::Fill(m, 0xEE, 48);
  CallCdecl(sub_0003C5C0, {m, 'Q', 100});  // a letter that names no axis
  EXPECT_EQ(guest::Read32(m), 0xEEEEEEEEu);
}

TEST_F(CameraVectorHelpers, TheNodeNumberCheck) {
  const uint32_t instance = Take(64), table = Take(16);
  guest::Write16(table, 5);
  guest::Write32(instance + 36, table);
  struct Case {
    int32_t index, result;
  } cases[] = {{0, 0}, {4, 4}, {5, -1}, {400, -1}, {-3, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0003C6A0, {instance, uint32_t(c.index)})),
              c.result)
        << c.index;
  }
  // Read as signed the count is -1, so even index 0 is out of range; read as unsigned, 65535 would
  // let it pass.
  guest::Write16(table, 0xFFFF);  // a negative count
  EXPECT_EQ(CallCdecl(sub_0003C6A0, {instance, 0}), 0xFFFFFFFFu);
  // A null table pointer also gives -1 for any index tried here.
  guest::Write32(instance + 36, 0);
  EXPECT_EQ(CallCdecl(sub_0003C6A0, {instance, 0}), 0xFFFFFFFFu);
}

}  // namespace
