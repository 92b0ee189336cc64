// The float families' vector and matrix helpers on the real length,
// translation-matrix and random routines.
#include <bit>
#include <cmath>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/float_fixture.h"

// Calls nine vector and matrix routines directly, handing each the guest addresses it works on.
// SetUp plants the constants they read and divides the data area into a source vector, an output
// and a matrix, which the tests fill, pass and read back. Several tests let the output overlap an
// input or differ from it on purpose, to pin down which memory is written. Random results are
// predicted by drawing the same numbers from the fixture's generator first.
GUEST_DECLARE(000922E0);
GUEST_DECLARE(00092310);
GUEST_DECLARE(00092340);
GUEST_DECLARE(00092370);
GUEST_DECLARE(000923A0);
GUEST_DECLARE(000945E0);
GUEST_DECLARE(00094610);
GUEST_DECLARE(00094650);
GUEST_DECLARE(000946F0);

namespace floatcmds_test {
namespace {

using x87::Real;

// Guest addresses, not values. The word at kUnit is the numerator of the reciprocals and also what
// is subtracted from a random component; the word at kZero is what a length is compared with.
constexpr uint32_t kUnit = 0x13FD18, kFixedScale = 0x13FD04, kRandomScale = 0x140B78,
                   kZero = 0x13FC68, kNudge = 0x140BFC;

class VectorHelpers : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    WriteFloats(kUnit, {1.0f});
    WriteFloats(kZero, {0.0f});
    WriteFloats(kFixedScale, {0.25f});
    WriteFloats(kRandomScale, {1.0f / 65536});
    WriteFloats(kNudge, {0.001f});
    // The areas are 64 bytes apart, room for sixteen floats, so the fourth matrix row that one
    // test fills ends well before the extra buffers at 0x100 and above.
    v_ = data_;
    out_ = data_ + 0x40;
    m_ = data_ + 0x80;
  }
  void Vec(uint32_t at, float x, float y, float z) { WriteFloats(at, {x, y, z}); }
  // The index counts floats, so in a matrix with four floats a row, row r and column c are at 4 *
  // r + c.
  static float X(uint32_t at, int i) { return guest::ReadF32(at + 4 * i); }
  uint32_t v_ = 0, out_ = 0, m_ = 0;
};

TEST_F(VectorHelpers, ScalingByTheNumeratorAndTheFixedScale) {
  Vec(v_, 1, 2, 3);
  CallCdecl(sub_000922E0, {out_, v_, guest::F(4.0f)});
  EXPECT_EQ(X(out_, 0), 0.25f);
  EXPECT_EQ(X(out_, 2), 0.75f);
  CallCdecl(sub_000922E0, {out_, v_, guest::F(0.0f)});  // no check of the divisor
  EXPECT_TRUE(std::isinf(X(out_, 0)));
  // Source and output are the same vector here; y becomes 2 * 0.25 = 0.5.
  CallCdecl(sub_00092310, {v_, v_});
  EXPECT_EQ(X(v_, 1), 0.5f);
}

TEST_F(VectorHelpers, ColumnsTouchRowsZeroToTwoOnly) {
  // Values from 100 up differ from all the values copied in, so an element that was not written
  // can be recognised.
  for (uint32_t i = 0; i < 16; ++i) guest::WriteF32(m_ + 4 * i, 100.0f + i);
  Vec(v_, 1, 2, 3);
  CallCdecl(sub_00092340, {m_, 3, v_});
  EXPECT_EQ(X(m_, 3), 1.0f);
  EXPECT_EQ(X(m_, 7), 2.0f);
  EXPECT_EQ(X(m_, 11), 3.0f);
  EXPECT_EQ(X(m_, 15), 115.0f);  // a fourth row stays
  const uint32_t src = data_ + 0x100;
  for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(src + 4 * i, float(i));
  CallCdecl(sub_00092370, {m_, 1, src});
  EXPECT_EQ(X(m_, 1), 1.0f);
  EXPECT_EQ(X(m_, 9), 9.0f);
  // The destination column comes before the source column: column 2 of src, which holds 2, 6 and
  // 10, goes to column 0 of m_. Element 2 keeps 102, which shows the two were not swapped.
  CallCdecl(sub_000923A0, {m_, 0, 2, src});
  EXPECT_EQ(X(m_, 0), 2.0f);
  EXPECT_EQ(X(m_, 4), 6.0f);
  EXPECT_EQ(X(m_, 8), 10.0f);
  EXPECT_EQ(X(m_, 2), 102.0f);
}

TEST_F(VectorHelpers, ComponentProductAndPureTranslation) {
  Vec(v_, 1.1f, 2, -3);
  Vec(out_, 3.3f, 0.5f, 2);
  // The output is also the second factor, so each component has to be read before its product is
  // stored over it.
  CallCdecl(sub_000945E0, {out_, v_, out_});
  EXPECT_EQ(X(out_, 0), 1.1f * 3.3f);
  EXPECT_EQ(X(out_, 2), -6.0f);
  Vec(v_, 7, 8, 9);
  const uint32_t other = data_ + 0x200;
  // The two calls name different matrices as second argument, one of them the output itself, yet
  // both must give the identity with 7, 8, 9 in the last column.
  CallCdecl(sub_00094610, {m_, m_, v_});
  CallCdecl(sub_00094610, {other, data_ + 0x300, v_});
  const float want[12] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(X(m_, i), want[i]) << i;
    EXPECT_EQ(X(other, i), want[i]) << i;
  }
}

TEST_F(VectorHelpers, RandomDirectionDrawsXYZAndNormalises) {
  for (bool single : {false, true}) {
    SinglePrecision(single);
    // Reseeding on each pass starts the guest and the fixture from the same state; the draws below
    // then use up the fixture's copy in x, y, z order.
    Seed(99);
    float drawn[3];
    for (float& d : drawn) {
      const uint32_t r = Draw();
      // A draw of 49152 gives 2 * 49152 / 65536 - 1 = 0.5. Each component is rounded to a float
      // before it is squared.
      d = (Real(ctx(), 2.0 * r) * Real(ctx(), 1.0f / 65536) - Real(ctx(), 1.0f)).f32();
    }
    CallCdecl(sub_00094650, {v_});
    const Real q = Real(ctx(), drawn[0]) * Real(ctx(), drawn[0]) +
                   Real(ctx(), drawn[1]) * Real(ctx(), drawn[1]) +
                   Real(ctx(), drawn[2]) * Real(ctx(), drawn[2]);
    // One reciprocal is multiplied into all three components. Dividing each by the length could
    // differ in the last bit, and the comparison is exact.
    const Real k = Real(ctx(), 1.0f) / Sqrt(q);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(X(v_, i), (Real(ctx(), drawn[i]) * k).f32()) << i;
    EXPECT_EQ(guest::Read32(0x14C1EC), seed_);  // three draws, no more
  }
}

TEST_F(VectorHelpers, RandomDirectionOfZeroLengthIsNotDivided) {
  // With R = 0 and N = 0 every drawn component is 0: the length equals the
  // zero constant, so no 0/0 reaches the vector.
  WriteFloats(kRandomScale, {0.0f});
  WriteFloats(kUnit, {0.0f});
  CallCdecl(sub_00094650, {v_});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(X(v_, i), 0.0f) << i;
}

TEST_F(VectorHelpers, NormaliseNudgesItsSourceEvenWhenOutDiffers) {
  Vec(v_, 3, 0, 4);
  CallCdecl(sub_000946F0, {out_, v_});
  // x goes from 3 to about 3.001 and is stored back in the source, and the length, about 5.0006,
  // is taken from the nudged value. y is 0 and is left out of the sum.
  const float nudged = (Real(ctx(), 3.0f) + Real(ctx(), 0.001f)).f32();
  EXPECT_EQ(X(v_, 0), nudged);
  const Real len = Sqrt(Real(ctx(), nudged) * Real(ctx(), nudged) + Real(ctx(), 16.0f));
  const Real k = Real(ctx(), 1.0f) / len;
  EXPECT_EQ(X(out_, 0), (Real(ctx(), nudged) * k).f32());
  EXPECT_EQ(X(out_, 2), (Real(ctx(), 4.0f) * k).f32());

  // A length equal to the zero constant leaves out alone.
  WriteFloats(kNudge, {0.0f});
  Vec(v_, 0, 0, 0);
  Vec(out_, 5, 5, 5);
  CallCdecl(sub_000946F0, {out_, v_});
  EXPECT_EQ(X(out_, 0), 5.0f);
}

}  // namespace
}  // namespace floatcmds_test
