// The single-float family: x87 goldens in double and single precision, the
// tolerance compare, the clamp, table sines and conversions.
#include <bit>
#include <cmath>
#include <limits>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/float_fixture.h"

// Feeds the routine sub_00093DA0 one hand-encoded operation at a time and checks what it leaves in
// slot 1 or in the word at 88. The fixture first plants the constants and a sine table in guest
// memory. Op then fills the three operand slots, encodes the operation, runs it and reads slot 1
// back. Where rounding matters, the wanted value is computed with x87::Real on the same context,
// so the comparisons are exact rather than approximate.
GUEST_DECLARE(00093DA0);

namespace floatcmds_test {
namespace {

using x87::Real;

constexpr uint8_t kOp = 1;
constexpr uint8_t kMove = 1, kCompare = 2, kAdd = 3, kSubtract = 4, kMultiply = 5, kDivide = 6,
                  kNegate = 7, kClamp = 8, kRandom = 9, kRatio = 10, kSine = 12, kCosine = 13,
                  kToInt = 14, kFixedScale = 15;

class Scalars : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    Cases(0x94210, {0x93DC1, 0x93DDC, 0x93E18, 0x93E89, 0x93EC9, 0x93F09, 0x93F49, 0x93F89, 0x93FB9,
                    0x94019, 0x94070, 0x940A9, 0x940FE, 0x9414F, 0x941A7, 0x941DA});
    WriteFloats(0x1416D8, {0.5f});  // tolerance
    WriteFloats(0x140B78, {1.0f / 65536});
    WriteFloats(0x143098, {1.0f});  // float angle = binary angle
    WriteFloats(0x13FD04, {0.1f});
    // A sine table whose entry i holds i.
    const uint32_t table = Scratch() + 0x20000;
    for (uint32_t i = 0; i < 16384; ++i) guest::WriteF32(table + 4 * i, float(i));
    // The word at 0x9C1258 holds the table's address, not the table. Since entry i holds i, a sine
    // result reads back as the index that was looked up.
    guest::Write32(0x9C1258, table);
  }
  // A = slot 1, B = slot 2, Q = slot 3.
  float Op(uint8_t s, float a, float b, float q = 0, bool three = false) {
    // The returned address must equal the end of the encoded program, so an operation that
    // consumes too few or too many operand words fails here even when its value is right. Pass
    // three = true for operations that read Q, or the encoding lacks that operand.
    SetF(1, a);
    SetF(2, b);
    SetF(3, q);
    Program p(code_);
    const uint32_t ip = p.Pair(kOp, s, Slot(1), Slot(2));
    if (three) p.More(Slot(3));
    EXPECT_EQ(Run(sub_00093DA0, ip), p.Here()) << int(s);
    return FloatOf(1);
  }
  int32_t R22() const { return static_cast<int32_t>(Word(88)); }
};

TEST_F(Scalars, ArithmeticRoundsAsTheX87Does) {
  const float b = 1.1f, q = 3.3f;
  for (bool single : {false, true}) {
    // Set before the Reals are used, so that the routine and the wanted values round under the
    // same precision.
    SinglePrecision(single);
    const Real rb(ctx(), b), rq(ctx(), q);
    EXPECT_EQ(Op(kAdd, 0, b, q, true), (rb + rq).f32());
    EXPECT_EQ(Op(kSubtract, 0, b, q, true), (rb - rq).f32());
    EXPECT_EQ(Op(kMultiply, 0, b, q, true), (rb * rq).f32());
    EXPECT_EQ(Op(kDivide, 0, b, q, true), (rb / rq).f32());
    EXPECT_EQ(Op(kNegate, 0, b), -b);
    EXPECT_EQ(Op(kFixedScale, 0, b), (rb * Real(ctx(), 0.1f)).f32());
    // (x / y) B + z with inline floats that are not scaled.
    guest::WriteF32(kScale, 100.0f);
    SetF(2, b);
    Program p(code_);
    const uint32_t ip = p.Pair(kOp, kRatio, Slot(1), Slot(2));
    p.Float(2.0f);
    p.Float(3.0f);
    p.Float(0.25f);
    EXPECT_EQ(Run(sub_00093DA0, ip), ip + 16);
    // A scale of 100 on all three floats would cancel in x / y, so only z could show it: 25 in
    // place of 0.25.
    EXPECT_EQ(FloatOf(1), (Real(ctx(), 2.0f) / Real(ctx(), 3.0f) * rb + Real(ctx(), 0.25f)).f32());
    guest::WriteF32(kScale, 1.0f);
  }
}

TEST_F(Scalars, CompareWithTolerance) {
  // With the tolerance at 0.5, 1.5 against 1 differs by exactly the tolerance and still counts as
  // equal. An unordered compare, with NaN, also gives 0.
  struct Case {
    float a, b;
    int32_t want;
  } cases[] = {{1, 1, 0}, {1.5f, 1, 0}, {1, 1.5f, 0},
               {2, 1, 1}, {1, 2, -1},   {std::numeric_limits<float>::quiet_NaN(), 1, 0}};
  for (const Case& c : cases) {
    // Compared as bits because NaN never equals itself; slot 1 must come through the compare
    // unchanged.
    EXPECT_EQ(std::bit_cast<uint32_t>(Op(kCompare, c.a, c.b)), std::bit_cast<uint32_t>(c.a))
        << c.a << " " << c.b;
    EXPECT_EQ(R22(), c.want) << c.a << " " << c.b;
  }
}

TEST_F(Scalars, ClampTestsTheLowerBoundFirstAndLeavesNaN) {
  // The last two cases have crossed bounds, 5 below and 1 above. 2 is under 5 and becomes 5, with
  // no second test against 1; 7 passes the lower test and becomes 1.
  struct Case {
    float a, b, q, want;
  } cases[] = {{0, 1, 5, 1}, {3, 1, 5, 3}, {9, 1, 5, 5}, {2, 5, 1, 5}, {7, 5, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(Op(kClamp, c.a, c.b, c.q, true), c.want);
  EXPECT_TRUE(std::isnan(Op(kClamp, std::nanf(""), 1, 5, true)));
}

TEST_F(Scalars, RandomInARange) {
  for (bool single : {false, true}) {
    SinglePrecision(single);
    // Draw predicts the number the routine will take, so it is called exactly once before each Op.
    // For r = 32768 the result would be 5.5 * 0.5 + 2 = 4.75.
    const uint32_t r = Draw();
    const Real b(ctx(), 2.0f), q(ctx(), 7.5f);
    const float want = ((q - b) * Real(ctx(), r) * Real(ctx(), 1.0f / 65536) + b).f32();
    EXPECT_EQ(Op(kRandom, 0, 2.0f, 7.5f, true), want);
  }
}

TEST_F(Scalars, TableSineOfTheNegatedAngleAndCosine) {
  // The wanted sine entries fit (2 - n) >> 2 kept to 14 bits: n = 2 gives 0, n = 3 gives -1, which
  // wraps to 0x3FFF. The cosine entry lies 4096 further on, and adding 65536 to the angle changes
  // nothing.
  struct Case {
    float n;
    float sine_entry, cosine_entry;
  } cases[] = {
      {0, 0, 4096}, {2, 0, 4096}, {3, 0x3FFF, 4095}, {4, 0x3FFF, 4095}, {65536 + 4, 0x3FFF, 4095}};
  for (const Case& c : cases) {
    EXPECT_EQ(Op(kSine, 0, c.n), c.sine_entry) << c.n;
    EXPECT_EQ(Op(kCosine, 0, c.n), c.cosine_entry) << c.n;
  }
}

TEST_F(Scalars, ConversionsToIntegers) {
  // Truncation goes toward zero; rounding to nearest or down would give -4.
  Op(kToInt, 0, -3.7f);
  EXPECT_EQ(Word(4), static_cast<uint32_t>(-3));  // integer bits, not a float
  EXPECT_EQ(Op(kMove, 0, 5.9f), 5.9f);
  EXPECT_EQ(R22(), 5);
}

}  // namespace
}  // namespace floatcmds_test
