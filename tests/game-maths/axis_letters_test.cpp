// Axes named by letters: a matrix's rotation column, and the unit axis the
// safe normalisation falls back on when the vector sums to the image's zero.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/cpu/guest_function.h"
#include "tests/game-maths/maths_fixture.h"

GUEST_DECLARE(000BFEA0);
GUEST_DECLARE(000C0230);

namespace {

constexpr uint32_t kZero = 0x13FC68, kOne = 0x13FD18;

class AxisLetters : public maths_test::MathsTest {
 protected:
  void SetUp() override {
    MathsTest::SetUp();
    // Each routine's jump table names its four bodies in code order (axis
    // 0, 1, 2, none); the byte tables send X/x, Y/y, Z/z to the axes and
    // every other letter from 'X' to 'z' to none.
    WriteTable(0xBFF08, {0xBFEE0, 0xBFEE8, 0xBFEF0, 0xBFF00});
    WriteTable(0xC02F8, {0xC02C0, 0xC02C8, 0xC02D0, 0xC02F0});
    for (uint32_t letter = 'X'; letter <= 'z'; ++letter) {
      const uint8_t axis = letter == 'X' || letter == 'x'   ? 0
                           : letter == 'Y' || letter == 'y' ? 1
                           : letter == 'Z' || letter == 'z' ? 2
                                                            : 3;
      guest::Write8(0xBFEC0 + letter, axis);
      guest::Write8(0xC02B0 + letter, axis);
    }
    WriteFloats(kZero, {0.0f});
    WriteFloats(kOne, {1.0f});
  }
};

TEST_F(AxisLetters, ALetterPicksARotationColumn) {
  WriteFloats(m_, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  struct Case {
    uint32_t letter;
    std::vector<float> out;
  };
  const Case cases[] = {{'X', {1, 5, 9}},    {'y', {2, 6, 10}},
                        {'Z', {3, 7, 11}},   {'A', {-1, -1, -1}},  // below 'X': nothing
                        {'_', {-1, -1, -1}},  // inside the range, naming no axis
                        {0x178, {1, 5, 9}}};  // only the low byte counts
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    WriteFloats(out_, {-1, -1, -1});
    CallCdecl(sub_000BFEA0, {m_, c.letter, out_});
    EXPECT_EQ(Read(out_), c.out);
  }
}

TEST_F(AxisLetters, TheSafeNormalisation) {
  struct Case {
    float zero;
    std::vector<float> v;
    uint32_t letter;
    uint32_t result;
    std::vector<float> out;
  };
  const std::vector<float> untouched{-1, -1, -1};
  const Case cases[] = {
      {0, {3, 0, 4}, 'x', 1, {0.6f, 0, 0.8f}},
      {0, {0, -0.0f, 0}, 'Y', 0, {0, 1, 0}},  // sums to zero: the letter's axis
      {0, {0, 0, 0}, 'z', 0, {0, 0, 1}},
      {0, {0, 0, 0}, 'A', 0, untouched},   // outside the letters
      {0, {0, 0, 0}, 'a', 0, untouched},   // a letter naming no axis
      {7, {3, 0, -4}, 'X', 0, {1, 0, 0}},  // the sum is compared with the image's zero
      {5, {3, 0, 4}, 'X', 1, untouched},   // and so is the length: nothing to divide by
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zero << " " << c.v[0] << " " << c.letter);
    WriteFloats(kZero, {c.zero});
    guest::WriteBytes(v_, c.v.data(), 12);
    WriteFloats(out_, {-1, -1, -1});
    EXPECT_EQ(CallCdecl(sub_000C0230, {out_, v_, c.letter}), c.result);
    const std::vector<float> out = Read(out_);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]);
  }
  // The vector may be its own output.
  WriteFloats(kZero, {0.0f});
  WriteFloats(v_, {0, 5, 0});
  EXPECT_EQ(CallCdecl(sub_000C0230, {v_, v_, 'x'}), 1u);
  EXPECT_EQ(Read(v_), (std::vector<float>{0, 1, 0}));
}

}  // namespace
