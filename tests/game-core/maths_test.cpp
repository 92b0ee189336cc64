// The matrix and vector library.
#include <gmock/gmock.h>

#include <cmath>

#include "runtime/cpu/guest_function.h"
#include "tests/fixtures/rotation_cases.h"
#include "tests/game-core/maths_image.h"

// Runs the guest matrix and vector routines on small inputs and compares the floats they leave in
// guest memory or on the x87 stack. A transform is three rows of four floats with the translation
// in the fourth column, while the projections fill sixteen floats. Put hands out a fresh 64-byte
// slot per call, so inputs and outputs overlap only where a test passes the same address twice.
// Most inputs are chosen so that results are exact in float; the rest go through Near before the
// exact matchers.
GUEST_DECLARE(000327E0);
GUEST_DECLARE(00032810);
GUEST_DECLARE(00032870);
GUEST_DECLARE(00032940);
GUEST_DECLARE(000329C0);
GUEST_DECLARE(00032B60);
GUEST_DECLARE(000331E0);
GUEST_DECLARE(00032C80);
GUEST_DECLARE(00032D80);
GUEST_DECLARE(00032DC0);
GUEST_DECLARE(00032E00);
GUEST_DECLARE(00032F10);
GUEST_DECLARE(00033020);
GUEST_DECLARE(00033210);
GUEST_DECLARE(000332B0);
GUEST_DECLARE(00033330);
GUEST_DECLARE(000333D0);
GUEST_DECLARE(000336C0);
GUEST_DECLARE(00033730);
GUEST_DECLARE(000337A0);
GUEST_DECLARE(000337D0);
GUEST_DECLARE(00033800);
GUEST_DECLARE(00033830);
GUEST_DECLARE(00033890);
GUEST_DECLARE(000338C0);
GUEST_DECLARE(00033900);
GUEST_DECLARE(00033940);
GUEST_DECLARE(00033980);

namespace game_core {
namespace {

using guest::F;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;
using ::testing::FloatNear;
using ::testing::Pointwise;

using MatrixTest = MathsTest;
using VectorTest = MathsTest;
using ProjectionTest = MathsTest;

// Snaps each element within 1e-6 of its expected value to that value, so that an exact matcher can
// follow and still print the elements that are really off. The loop runs over actual, so expected
// must have at least as many elements. A NaN fails the comparison and stays visible.
std::vector<float> Near(std::initializer_list<float> expected, std::vector<float> actual) {
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::fabs(actual[i] - expected.begin()[i]) < 1e-6f) actual[i] = expected.begin()[i];
  }
  return actual;
}

TEST_F(MatrixTest, InverseOfTheExampleInSeparateAndSameMemory) {
  const std::initializer_list<float> m = {0, -2, 0, 5, 1, 0, 0, 6, 0, 0, 4, 7};
  // The matrix maps x' = -2y + 5, y' = x + 6, z' = 4z + 7. Solved back this is x = y' - 6, y = 2.5
  // - x'/2 and z = z'/4 - 1.75, one row each.
  const auto expected = ElementsAre(0, 1, 0, -6, -0.5, 0, 0, 2.5, 0, 0, 0.25, -1.75);
  // Put with no values writes nothing but still reserves a slot, enough for sixteen floats.
  const uint32_t src = Put(m), dst = Put({});
  EXPECT_EQ(CallCdecl(sub_000329C0, {src, dst}), 1u);
  EXPECT_THAT(Get(dst, 12), expected);
  // The in-place call comes last because it overwrites the source.
  EXPECT_EQ(CallCdecl(sub_000329C0, {src, src}), 1u);
  EXPECT_THAT(Get(src, 12), expected);
}

TEST_F(MatrixTest, SingularInverseLeavesTheDestinationUntouched) {
  const uint32_t src = Put({1, 2, 3, 4, 1, 2, 3, 5, 0, 1, 7, 9});  // rows 0 and 1 share R
  // The nines are a marker: a partial write before the singular case is detected would show.
  const uint32_t dst = Put({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(CallCdecl(sub_000329C0, {src, dst}), 0u);
  EXPECT_THAT(Get(dst, 12), ::testing::Each(9.0f));
  EXPECT_EQ(CallCdecl(sub_000329C0, {src, src}), 0u);
  EXPECT_THAT(Get(src, 12), ElementsAre(1, 2, 3, 4, 1, 2, 3, 5, 0, 1, 7, 9));
}

TEST_F(MatrixTest, ProductIsTheSameWhetherTheOutputIsSeparateOrEitherInput) {
  // Row 0 of the product is 1·(0, 1, 0, 7) + 2·(-1, 0, 0, 2) = (-2, 1, 0, 11), and a's translation
  // 3 turns the 11 into 14.
  const std::initializer_list<float> a = {1, 2, 0, 3, 0, 1, 4, -1, 2, 0, 1, 5};
  const std::initializer_list<float> b = {0, 1, 0, 7, -1, 0, 0, 2, 0, 0, 2, -3};
  // a·b: each row of a combines the rows of b, a's translation added.
  const auto expected = ElementsAre(-2, 1, 0, 14, -1, 0, 8, -11, 0, 2, 2, 16);
  const uint32_t pa = Put(a), pb = Put(b), out = Put({});
  CallCdecl(sub_00032870, {pa, pb, out});
  EXPECT_THAT(Get(out, 12), expected);
  CallCdecl(sub_00032870, {pa, pb, pa});
  EXPECT_THAT(Get(pa, 12), expected);
  // pa holds the product by now, so writing over b needs a fresh copy of a.
  const uint32_t pa2 = Put(a);
  CallCdecl(sub_00032870, {pa2, pb, pb});
  EXPECT_THAT(Get(pb, 12), expected);
}

TEST_F(MatrixTest, FullProductUsesTheFourthRowAndAliasesSafely) {
  const std::initializer_list<float> a = {1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4};
  // The fourth row (0, 0, 1, 1) is weighted by a's translation: row 2 becomes (0, 0, 1, 0) + 4·(0,
  // 0, 1, 1) = (0, 0, 5, 4). A product that assumed a last row of (0, 0, 0, 1) would give (0, 0,
  // 1, 4).
  const std::initializer_list<float> b = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
  const auto expected = ElementsAre(1, 0, 2, 2, 0, 1, 3, 3, 0, 0, 5, 4);
  const uint32_t pa = Put(a), pb = Put(b), out = Put({});
  CallCdecl(sub_00033020, {pa, pb, out});
  EXPECT_THAT(Get(out, 12), expected);
  CallCdecl(sub_00033020, {pa, pb, pa});
  EXPECT_THAT(Get(pa, 12), expected);
}

// 1e8 + 1 - 1e8 is 0 when every step is rounded to single precision.
TEST_F(MatrixTest, ProductRoundsAsThePrecisionControlSelects) {
  // The first column of b is all ones, so the first element of the product is the sum of a's first
  // row. Floats near 1e8 lie 8 apart, which is why the added 1 vanishes in single precision.
  const uint32_t a = Put({1e8f, 1, -1e8f, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  const uint32_t b = Put({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  const uint32_t out = Put({});
  ctx().fpu_control = kDoublePrecision;
  CallCdecl(sub_00032870, {a, b, out});
  EXPECT_EQ(Get(out, 1)[0], 1.0f);
  ctx().fpu_control = kSinglePrecision;
  CallCdecl(sub_00032870, {a, b, out});
  EXPECT_EQ(Get(out, 1)[0], 0.0f);
}

TEST_F(MatrixTest, PlainMatrices) {
  const uint32_t m = Put({});
  CallCdecl(sub_000327E0, {m});
  EXPECT_THAT(Get(m, 12), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
  CallCdecl(sub_00032D80, {m, F(2), F(3), F(4)});
  EXPECT_THAT(Get(m, 12), ElementsAre(1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4));
  // The memory still holds the translation 2, 3, 4, so the scale must also write the zeros of the
  // fourth column.
  CallCdecl(sub_00032DC0, {m, F(2), F(3), F(4)});
  EXPECT_THAT(Get(m, 12), ElementsAre(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0));
  const uint32_t t = Put({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Transposing in place turns the 3×3 part and clears the translation 4, 8, 12.
  CallCdecl(sub_00032940, {t, t});
  EXPECT_THAT(Get(t, 12), ElementsAre(1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0));
  const uint32_t copy = Put({});
  CallCdecl(sub_00032810, {t, copy});
  EXPECT_EQ(Get(copy, 12), Get(t, 12));
  CallCdecl(sub_00032810, {t, t});
  EXPECT_THAT(Get(t, 12), ElementsAre(1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0));
}

TEST_F(MatrixTest, LookAtFromTheAxisAndFromTheTarget) {
  const uint32_t out = Put({}), eye = Put({0, 0, 10}), up = Put({0, 1, 0}), target = Put({0, 0, 0});
  CallCdecl(sub_00032F10, {out, eye, up, target});
  // The view moves the eye to the origin: its z of 10 becomes 10 - 10 = 0.
  EXPECT_THAT(Get(out, 12), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10));
  // With the target at the eye there is no viewing direction, and the earlier result is replaced
  // by zeros.
  CallCdecl(sub_00032F10, {out, eye, up, eye});
  EXPECT_THAT(Get(out, 12), ::testing::Each(0.0f));
}

// The byte table of the image maps X/x, Y/y and Z/z to the case bodies.
TEST_F(MatrixTest, RotationAboutALetteredAxis) {
  // Fills the bytes for 0x58 to 0x7A. Setting bit 0x20 folds the two cases together, and the
  // characters that are not an axis letter get index 3, the case that writes nothing.
  for (int letter = 'X'; letter <= 'z'; ++letter) {
    const int lower = letter | 0x20;
    guest::Write8(0x32BF8 + letter, lower == 'x' ? 0 : lower == 'y' ? 1 : lower == 'z' ? 2 : 3);
  }
  fixtures::WriteRotationCases();
  const uint32_t out = Put({});
  // The two floats are used as sine and cosine just as given. 0.5 and 0.25 belong to no real
  // angle, but they are exact and tell the two apart in the result.
  CallCdecl(sub_00032B60, {out, 'x', F(0.5f), F(0.25f)});
  EXPECT_THAT(Get(out, 12), ElementsAre(1, 0, 0, 0, 0, 0.25, -0.5, 0, 0, 0.5, 0.25, 0));
  CallCdecl(sub_00032B60, {out, 'Y', F(0.5f), F(0.25f)});
  EXPECT_THAT(Get(out, 12), ElementsAre(0.25, 0, 0.5, 0, 0, 1, 0, 0, -0.5, 0, 0.25, 0));
  CallCdecl(sub_00032B60, {out, 'z', F(0.5f), F(0.25f)});
  EXPECT_THAT(Get(out, 12), ElementsAre(0.25, -0.5, 0, 0, 0.5, 0.25, 0, 0, 0, 0, 1, 0));
  const uint32_t untouched = Put({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
  // W and { lie just outside the filled range, a lies inside it with index 3, and 0x88 is well
  // past the end.
  for (uint32_t letter : {0x57u /* W */, 0x7Bu /* { */, 0x61u /* a */, 0x88u}) {
    CallCdecl(sub_00032B60, {untouched, letter, F(0.5f), F(0.25f)});
    EXPECT_THAT(Get(untouched, 12), ::testing::Each(7.0f)) << letter;
  }
  // This routine takes the angle itself, in radians. The float nearest π/2 does not give a cosine
  // of exactly zero, hence Near.
  CallCdecl(sub_000331E0, {out, 'z', F(static_cast<float>(std::numbers::pi / 2))});
  EXPECT_THAT(Near({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, Get(out, 12)),
              ElementsAre(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0));
}

// The letter's byte is an entry of the case table, not the case itself: the
// entry's body decides. An entry outside the routine runs in its place.
TEST_F(MatrixTest, RotationByLetterGoesThroughTheCaseTable) {
  using fixtures::kRotationBodies;
  constexpr uint32_t kElsewhere = 0x40000;
  const char letters[] = {'x', 'y', 'z', 'X'};
  for (uint8_t entry = 0; entry < 4; ++entry) guest::Write8(0x32BF8 + letters[entry], entry);
  // With the bytes x=0, y=1, z=2 and X=3, this order makes x turn about z, y leave the routine, z
  // turn about x and X turn about y.
  WriteTable(fixtures::kRotationCases,
             {kRotationBodies[2], kElsewhere, kRotationBodies[0], kRotationBodies[1]});
  // Static, so that the lambda can write it without a capture.
  static uint32_t s_elsewhere_out = 0;
  RegisterGuest(kElsewhere, [](X86Context& ctx, uint8_t*) {
    s_elsewhere_out = guest::Arg(ctx, 0);
    guest::Return(ctx);
  });
  const std::vector<float> untouched(12, 7.0f);
  const std::vector<float> about_x = {1, 0, 0, 0, 0, 0.25, -0.5, 0, 0, 0.5, 0.25, 0};
  const std::vector<float> about_y = {0.25, 0, 0.5, 0, 0, 1, 0, 0, -0.5, 0, 0.25, 0};
  const std::vector<float> about_z = {0.25, -0.5, 0, 0, 0.5, 0.25, 0, 0, 0, 0, 1, 0};
  struct Case {
    char letter;
    std::vector<float> out;
  };
  for (const Case& c :
       {Case{'x', about_z}, Case{'y', untouched}, Case{'z', about_x}, Case{'X', about_y}}) {
    SCOPED_TRACE(c.letter);
    const uint32_t out = Put({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    // Cleared for each case, or the address left by y would fail the cases after it.
    s_elsewhere_out = 0;
    CallCdecl(sub_00032B60, {out, static_cast<uint32_t>(c.letter), F(0.5f), F(0.25f)});
    EXPECT_EQ(Get(out, 12), c.out);
    // The function outside sees the routine's own first argument, so it is entered with the
    // caller's stack frame still in place.
    EXPECT_EQ(s_elsewhere_out, c.letter == 'y' ? out : 0u);
  }
}

TEST_F(MatrixTest, RotationAboutAnAxisAndFromAQuaternion) {
  // The axis has length 2, so the expected pure rotation also shows that the routine normalises
  // it, and the check below that it does so without changing the caller's vector.
  const uint32_t out = Put({}), axis = Put({0, 0, 2});
  CallCdecl(sub_00032C80, {out, axis, F(static_cast<float>(std::numbers::pi / 2))});
  const std::initializer_list<float> about_z = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  EXPECT_THAT(Near(about_z, Get(out, 12)), ElementsAreArray(about_z));
  EXPECT_THAT(Get(axis, 3), ElementsAre(0, 0, 2));
  // The quaternion is stored x, y, z, w. Both sine and cosine of the 45° half-angle are √½, which
  // makes a turn of 90° about z.
  const float h = static_cast<float>(std::sqrt(0.5));
  CallCdecl(sub_00032E00, {out, Put({0, 0, h, h})});
  EXPECT_THAT(Near(about_z, Get(out, 12)), ElementsAreArray(about_z));
  CallCdecl(sub_00032E00, {out, Put({0, 0, 0, 3})});  // any length: normalised
  EXPECT_THAT(Get(out, 12), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
}

TEST_F(MatrixTest, ProjectionOntoAPlaneAlongADirection) {
  const uint32_t out = Put({});
  // The plane y = 2, reached along (1, -1, 0): (x, y, z) goes to (x + y - 2, 2, z).
  CallCdecl(sub_000333D0, {out, Put({3, -3, 0}), Put({0, 1, 0}), Put({5, 2, 5}), 0});
  // The direction is passed as (3, -3, 0), so its length must cancel out. For example (0, 5, 0)
  // goes to (3, 2, 0), since 0 + 5 - 2 = 3.
  const std::initializer_list<float> expected = {1, 1, 0, -2, 0, 0, 0, 2, 0, 0, 1, 0};
  EXPECT_THAT(Near(expected, Get(out, 12)), ElementsAreArray(expected));
}

TEST_F(ProjectionTest, PerspectiveOrthographicAndOffCentre) {
  const uint32_t out = Put({});
  CallCdecl(sub_000332B0, {out, F(90), F(2), F(1), F(3)});  // 45° half-angle: g = 1
  // x is scaled by g / 2 for the aspect of 2. With near 1 and far 3, z = -1 gives depth (1.5 -
  // 1.5) / 1 = 0 and z = -3 gives (4.5 - 1.5) / 3 = 1.
  const std::initializer_list<float> persp = {0.5, 0, 0,    0,    0, 1, 0,  0,
                                              0,   0, -1.5, -1.5, 0, 0, -1, 0};
  EXPECT_THAT(Near(persp, Get(out, 16)), ElementsAreArray(persp));
  // Top, bottom, left and right at the near plane. They are symmetric and twice as wide as high,
  // so the matrix equals the perspective one.
  CallCdecl(sub_00033210, {out, F(1), F(-1), F(-2), F(2), F(1), F(3)});
  EXPECT_THAT(Get(out, 16), ElementsAre(0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5, -1.5, 0, 0, -1, 0));
  // x from -4 to 0 maps to -1 to 1, as 0.5·(-4) + 1 = -1. Depth runs from 0 at z = 1 to 1 at z =
  // 3, and w stays 1.
  CallCdecl(sub_00033330, {out, F(2), F(0), F(-4), F(0), F(1), F(3)});
  EXPECT_THAT(Get(out, 16), ElementsAre(0.5, 0, 0, 1, 0, 1, 0, -1, 0, 0, 0.5, -0.5, 0, 0, 0, 1));
}

TEST_F(VectorTest, SumsProductsAndTransforms) {
  const uint32_t a = Put({1, 2, 3}), b = Put({0.5f, -4, 10}), out = Put({});
  CallCdecl(sub_00033900, {a, b, out});
  // Cross product: 2·10 - 3·(-4) = 32, 3·0.5 - 1·10 = -8.5 and 1·(-4) - 2·0.5 = -5.
  EXPECT_THAT(Get(out, 3), ElementsAre(32, -8.5, -5));
  CallCdecl(sub_00033900, {a, b, a});  // the output may be an input
  EXPECT_THAT(Get(a, 3), ElementsAre(32, -8.5, -5));
  const uint32_t p = Put({1, 2, 3}), q = Put({4, 5, 6});
  // The squared distance, 9 + 9 + 9; the next routine returns its root.
  EXPECT_EQ(CallFloat(sub_00033940, {p, q}), 27.0);
  EXPECT_DOUBLE_EQ(CallFloat(sub_00033980, {p, q}), std::sqrt(27.0));
  CallCdecl(sub_000337A0, {p, q, out});
  EXPECT_THAT(Get(out, 3), ElementsAre(5, 7, 9));
  CallCdecl(sub_000337D0, {p, q, out});
  EXPECT_THAT(Get(out, 3), ElementsAre(-3, -3, -3));
  CallCdecl(sub_00033800, {p, out, F(-2)});
  EXPECT_THAT(Get(out, 3), ElementsAre(-2, -4, -6));
  const uint32_t m = Put({0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30});
  // Transforms a point, so the translation counts: (-2 + 10, 1 + 20, 3 + 30).
  CallCdecl(sub_000336C0, {m, p, p});
  EXPECT_THAT(Get(p, 3), ElementsAre(8, 21, 33));
  // Transforms a direction: the same rotation, but the translation is left out.
  CallCdecl(sub_00033730, {m, q, q});
  EXPECT_THAT(Get(q, 3), ElementsAre(-5, 4, 6));
}

TEST_F(VectorTest, NormaliseInPlaceAndZeroLeftAlone) {
  const uint32_t v = Put({3, 0, 4});
  CallCdecl(sub_00033830, {v, v});
  EXPECT_THAT(Get(v, 3), ElementsAre(0.6f, 0, 0.8f));
  // A zero vector has no direction; the destination keeps its old contents and is not set to zero.
  const uint32_t zero = Put({0, 0, 0}), dst = Put({5, 6, 7});
  CallCdecl(sub_00033830, {zero, dst});
  EXPECT_THAT(Get(dst, 3), ElementsAre(5, 6, 7));
  EXPECT_EQ(CallFloat(sub_000338C0, {Put({2, 3, 6})}), 7.0);
}

// x² + y² + z² left on the x87 stack is rounded at each step in single
// precision and kept in double precision.
TEST_F(VectorTest, FloatResultsFollowThePrecisionControl) {
  const float x = 1.1f, y = 2.3f, z = 3.7f;
  const uint32_t v = Put({x, y, z});
  ctx().fpu_control = kSinglePrecision;
  const float single = x * x + y * y + z * z;  // float arithmetic, one rounding per step
  EXPECT_EQ(CallFloat(sub_00033890, {v}), static_cast<double>(single));
  ctx().fpu_control = kDoublePrecision;
  const double dx = x, dy = y, dz = z;
  EXPECT_EQ(CallFloat(sub_00033890, {v}), dx * dx + dy * dy + dz * dz);
  // Makes sure the inputs tell the two precisions apart; were the sums equal, the checks above
  // would prove nothing about rounding.
  EXPECT_NE(static_cast<double>(single), dx * dx + dy * dy + dz * dz);
}

}  // namespace
}  // namespace game_core
