// The title's arithmetic constants on the game's own curve routines: the
// cubic bases they make must be partitions of one, and the arc length they
// make must be Simpson's rule over eight intervals, so that every path the
// title's stages animate moves as the game's would. A constant left at zero
// or set to another number shows here as a wrong sum or a wrong length.
#include <bit>
#include <cmath>
#include <initializer_list>

#include "game/scene/curves.h"
#include "runtime/cpu/x87.h"
#include "tests/harness/guest_test.h"
#include "tests/title/layout.h"
#include "tests/title/title.h"

namespace {

namespace curve = game::scene::curve;

class CurveConstants : public harness::GuestTest {
 protected:
  static void SetUpTestSuite() {
    static bool s_written = false;
    if (s_written) return;
    title::MapImageRange();
    title::WriteImageData();
    s_written = true;
  }

  uint32_t Floats(uint32_t at, std::initializer_list<float> values) {
    WriteFloats(at, values);
    return at;
  }
  // Four control points whose x is 1 and whose y and z are 0: a basis's
  // point then has the sum of its weights as x.
  uint32_t Ones() { return Floats(Scratch() + 64, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}); }
  uint32_t Out() { return Floats(Scratch(), {-7, -7, -7}); }
  static float X(uint32_t out) { return std::bit_cast<float>(guest::Read32(out)); }
  double ArcLength(float a, float b, std::initializer_list<float> coefficients) {
    const uint32_t c = Floats(Scratch() + 256, coefficients);
    return CallFloat(sub_0001F240, {guest::F(a), guest::F(b), c});
  }
};

TEST_F(CurveConstants, TheCubicBasesWeighOneAtEveryParameter) {
  for (const float u : {0.0f, 0.125f, 0.3f, 0.5f, 0.77f, 1.0f}) {
    SCOPED_TRACE(u);
    const uint32_t bezier = Out(), bspline = bezier + 16, cardinal = bezier + 32;
    CallCdecl(sub_0001EF90, {bezier, Ones(), guest::F(u)});
    CallCdecl(sub_0001EEA0, {bspline, Ones(), guest::F(u)});
    CallCdecl(sub_0001EDB0, {cardinal, Ones(), guest::F(0.5f), guest::F(u)});
    EXPECT_NEAR(X(bezier), 1.0f, 1e-6f);
    EXPECT_NEAR(X(bspline), 1.0f, 1e-6f);
    EXPECT_NEAR(X(cardinal), 1.0f, 1e-6f);
  }
}

// The B-spline starts at (P0 + 4 P1 + P2) / 6: the weight of the second
// point is the one the constant four makes.
TEST_F(CurveConstants, TheBSplineStartsAtTheWeightedMeanOfItsFirstThreePoints) {
  const uint32_t out = Out();
  const uint32_t points = Floats(Scratch() + 64, {0, 0, 0, 6, 0, 0, 12, 0, 0, 60, 0, 0});
  CallCdecl(sub_0001EEA0, {out, points, guest::F(0.0f)});
  EXPECT_NEAR(X(out), (0 + 4 * 6 + 12) / 6.0f, 1e-5f);
}

// Simpson's rule is exact for polynomials up to the third degree: a
// constant speed, a speed growing as x and one growing as x² (|dP/du|² of
// x² and x⁴) give their integrals, and a range run backwards the negative
// length.
TEST_F(CurveConstants, TheArcLengthIsSimpsonsRuleOverEightIntervals) {
  struct Case {
    float a, b;
    std::initializer_list<float> coefficients;
    double length;
  };
  for (const Case& c :
       {Case{0, 1, {0, 0, 0, 0, 36}, 6.0}, Case{0.25f, 0.75f, {0, 0, 0, 0, 36}, 3.0},
        Case{0, 1, {0, 0, 1, 0, 0}, 0.5}, Case{0, 2, {1, 0, 0, 0, 0}, 8.0 / 3.0},
        Case{1, 0, {0, 0, 0, 0, 4}, -2.0}}) {
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    EXPECT_NEAR(ArcLength(c.a, c.b, c.coefficients), c.length, 1e-5);
  }
}

// A square of a speed that rounds just below zero counts as zero; one
// plainly negative is not hidden.
TEST_F(CurveConstants, ASquareJustBelowZeroCountsAsZero) {
  EXPECT_NEAR(ArcLength(0, 1, {0, 0, 0, 0, -1e-6f}), 0.0, 1e-9);
  EXPECT_TRUE(std::isnan(ArcLength(0, 1, {0, 0, 0, 0, -1.0f})));
}

// On an arc-length key curve of one segment at a constant speed, a time
// gives the parameter of the length travelled, within the search's
// tolerance.
TEST_F(CurveConstants, AnArcLengthKeyCurveMovesAtItsSpeed) {
  const uint32_t c = Scratch() + 512;
  guest::Write8(c + curve::kKind, 1);
  guest::Write16(c + curve::kCount, 2);
  WriteFloats(c + curve::kSpeed, {6});
  guest::Write32(c + curve::kTimes, Floats(c + 64, {0, 1}));
  guest::Write32(c + curve::kCoefficients, Floats(c + 96, {0, 0, 0, 0, 36}));
  for (const float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
    EXPECT_NEAR(CallFloat(sub_0001F3C0, {guest::F(t)}, {.edi = c}), t, 1e-3) << t;
  }
}

}  // namespace
