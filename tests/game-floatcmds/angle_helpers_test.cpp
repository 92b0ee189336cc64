// The node programs' angle and orientation helpers over a sine table of
// sin(2 pi i / 16384), with float angles equal to binary angles.
#include <climits>
#include <cmath>

#include "game/nodeprog/angles.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"

GUEST_DECLARE(000ABB00);
GUEST_DECLARE(000ABD50);
GUEST_DECLARE(000AC2F0);

namespace floatcmds_test {
namespace {

class AngleHelpers : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    WriteFloats(0x143098, {1.0f});
    WriteFloats(0x1419E8, {1.0f});
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x13FC68, {0.0f});
    table_ = Scratch() + 0x20000;
    for (uint32_t i = 0; i < 16384; ++i)
      guest::WriteF32(table_ + 4 * i, static_cast<float>(std::sin(6.283185307179586 * i / 16384)));
    guest::Write32(0x9C1258, table_);
    v_ = data_;
    out_ = data_ + 0x40;
  }
  float Entry(uint32_t i) const { return guest::ReadF32(table_ + 4 * (i & 0x3FFF)); }
  // The 3x3 rotation of out, row by row, and its translation column.
  void ExpectRows(std::initializer_list<float> rows) {
    int i = 0;
    for (float want : rows) {
      const int r = i / 3, c = i % 3;
      EXPECT_NEAR(guest::ReadF32(out_ + 16 * r + 4 * c), want, 1e-6) << r << "," << c;
      ++i;
    }
    for (int r = 0; r < 3; ++r) EXPECT_EQ(guest::ReadF32(out_ + 16 * r + 12), 0.0f);
  }
  uint32_t table_ = 0, v_ = 0, out_ = 0;
};

TEST_F(AngleHelpers, DirectionsFromAnglesReadTheNegatedAngle) {
  CallCdecl(sub_000ABB00, {out_, guest::F(4096.0f)});  // a sixteenth of a turn
  EXPECT_EQ(guest::ReadF32(out_), Entry(((2 - 4096) >> 2) + 0x1000));
  EXPECT_EQ(guest::ReadF32(out_ + 4), Entry((2 - 4096) >> 2));  // -sin
  EXPECT_NEAR(guest::ReadF32(out_ + 4), -std::sin(6.283185307179586 / 16), 1e-6);

  WriteFloats(v_, {0, 0});
  guest::Write32(v_ + 12, 0xABCDEF01);
  CallCdecl(sub_000ABD50, {out_, v_});
  EXPECT_EQ(guest::ReadF32(out_), 1.0f);
  EXPECT_EQ(guest::ReadF32(out_ + 4), 0.0f);
  EXPECT_EQ(guest::Read32(out_ + 12), 0xABCDEF01u);

  // Angles past a turn still index the table through the 14-bit mask.
  WriteFloats(v_, {65536.0f + 16384, -16384.0f});
  CallCdecl(sub_000ABD50, {out_, v_});
  EXPECT_NEAR(guest::ReadF32(out_), 0.0f, 1e-6);
  EXPECT_NEAR(guest::ReadF32(out_ + 4), 0.0f, 1e-6);   // -sin(i1) cos(i2) with cos(i2) = 0
  EXPECT_NEAR(guest::ReadF32(out_ + 8), -1.0f, 1e-6);  // S(i1) S(i2) = (-1)(1)
}

TEST_F(AngleHelpers, MostNegativeAnglesWrapAsTheGuestsSubtraction) {
  // 2 - i leaves the int32_t range for these three; the guest's subtraction
  // wraps to 0x80000000..0x80000002, whose index keeps no low bits.
  for (int32_t i : {INT_MIN, INT_MIN + 1, INT_MIN + 2}) {
    EXPECT_EQ(game::nodeprog::NegatedSine(i), Entry(0)) << i;
    EXPECT_EQ(game::nodeprog::Cosine(i), Entry(0x1000)) << i;
  }
  // The truncation keeps the low 32 bits: float angles of -2^31 and 2^31
  // both give the most negative binary angle.
  for (float angle : {-2147483648.0f, 2147483648.0f}) {
    CallCdecl(sub_000ABB00, {out_, guest::F(angle)});
    EXPECT_EQ(guest::ReadF32(out_), Entry(0x1000)) << angle;
    EXPECT_EQ(guest::ReadF32(out_ + 4), Entry(0)) << angle;
  }
}

TEST_F(AngleHelpers, OrientationOfAxisDirections) {
  struct Case {
    float v[4];
    float rows[9];
  } cases[] = {
      {{1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{2, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{0, 1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    WriteFloats(v_, {c.v[0], c.v[1], c.v[2], c.v[3]});
    CallCdecl(sub_000AC2F0, {v_, out_});
    ExpectRows({c.rows[0], c.rows[1], c.rows[2], c.rows[3], c.rows[4], c.rows[5], c.rows[6],
                c.rows[7], c.rows[8]});
  }
}

TEST_F(AngleHelpers, ExactZeroBranchCarriesTheRollOnly) {
  WriteFloats(v_, {-1, 0, 0, 16384});  // a quarter turn of roll
  CallCdecl(sub_000AC2F0, {v_, out_});
  const float c = Entry(((2 - 16384) >> 2) + 0x1000), s = Entry((2 - 16384) >> 2);
  ExpectRows({-1, 0, 0, 0, c, -s, 0, s, c});
  EXPECT_NEAR(s, -1.0f, 1e-6);
}

TEST_F(AngleHelpers, RollInTheGeneralBranchMultipliesTheRollMatrix) {
  // Direction y with a quarter roll: rows (0,-1,0),(1,0,0),(0,0,1) times
  // (1,0,0),(0,C,-S),(0,S,C) with C = 0, S = -1.
  WriteFloats(v_, {0, 1, 0, 16384});
  CallCdecl(sub_000AC2F0, {v_, out_});
  ExpectRows({0, 0, -1, 1, 0, 0, 0, -1, 0});
}

}  // namespace
}  // namespace floatcmds_test
