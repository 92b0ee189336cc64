// The float family: truncation, IEEE results, the tolerance compare under
// both precision controls, the sine table lookups and the stack clamp.
#include <cmath>
#include <limits>

#include "tests/game-script/families_fixture.h"

namespace script_test {
namespace {

constexpr uint32_t kEps = 0x1416D8, kC = 0x13FD18, kSineWord = 0x9C1258;
constexpr uint16_t kDoublePrecision = 0x27F, kSinglePrecision = 0x07F;

class Floats : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    guest::WriteF32(kEps, 0.001f);
    ctx().fpu_control = kDoublePrecision;
  }
  // A op B with A in r3 and B inline; the new A.
  float Op(uint32_t body, float a, float b) {
    SetF(3, a);
    const Emitted e = img().Op(kFloatFamily, body, R(3), Imm(Bits(b)));
    EXPECT_EQ(Call(kFloatFamily, e), e.end);
    return GetF(3);
  }
  int32_t Compare(float a, float b) {
    Set(kCompare, 99);
    Op(0xC778A, a, b);
    EXPECT_EQ(Get(3), Bits(a)) << "A unchanged";
    return SignedGet(kCompare);
  }
};

TEST_F(Floats, TruncationArithmeticAndCopies) {
  EXPECT_EQ(static_cast<int32_t>(Bits(Op(0xC760A, 0, -2.7f))), -2);
  EXPECT_EQ(SignedGet(kCompare), -2);
  EXPECT_EQ(Bits(Op(0xC760A, 0, 3.9f)), 3u);
  EXPECT_EQ(Op(0xC774B, 1.0f, 0.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(Op(0xC768E, 0.1f, 0.2f), 0.1f + 0.2f) << "one rounding to a float";
  EXPECT_EQ(Op(0xC7812, 5.0f, 2.5f), -2.5f);
  EXPECT_TRUE(std::isnan(Op(0xC784F, 0, -4.0f)));
  guest::WriteF32(kC, 1.0f);
  EXPECT_EQ(Op(0xC788C, 0, 4.0f), 0.5f) << "sqrt(c / B)";

  Set(3, 0);
  const Emitted copy = img().Op(kFloatFamily, 0xC7651, R(3), Imm(0x7FC01234));
  Call(kFloatFamily, copy);
  EXPECT_EQ(Get(3), 0x7FC01234u) << "the bit pattern, not a value";
}

TEST_F(Floats, ToleranceCompare) {
  EXPECT_EQ(Compare(1.0f, 1.0f), 0);
  EXPECT_EQ(Compare(1.0f + 0.002f, 1.0f), 1);
  EXPECT_EQ(Compare(1.0f - 0.002f, 1.0f), -1);
  EXPECT_EQ(Compare(std::nanf(""), 1.0f), 0);
  EXPECT_EQ(Compare(1.0f, std::nanf("")), 0);

  // 1.5 - (0.5 - 2^-25) is 1 + 2^-25: above 1.0 only while the difference
  // keeps double precision.
  guest::WriteF32(kEps, 1.0f);
  const float b = 0.5f - std::ldexp(1.0f, -25);
  EXPECT_EQ(Compare(1.5f, b), 1);
  ctx().fpu_control = kSinglePrecision;
  EXPECT_EQ(Compare(1.5f, b), 0);
}

TEST_F(Floats, SineTableLookups) {
  const uint32_t table = image() + 0x10000;
  for (uint32_t i = 0; i < 0x4000; ++i) guest::WriteF32(table + 4 * i, static_cast<float>(i + 1));
  guest::Write32(kSineWord, table);
  struct Case {
    uint32_t body, angle;
    float want;
  };
  const Case cases[] = {
      {0xC78CF, 0x4000, 0x1001},                              // a quarter turn: entry 0x1000
      {0xC78CF, 0x10001, 1},                                  // wraps to entry 0
      {0xC78CF, 0x4002, 0x1002},                              // rounds to the nearest step
      {0xC7920, 0x4000, 0x2001},                              // cosine: a quarter turn later
      {0xC7920, 0xC000, 1},                                   // wraps past the end
      {0xC7978, 0x4000, static_cast<float>(4097.0 / 8193.0)}  // sine over cosine
  };
  for (const Case& c : cases) {
    Set(3, 0);
    Call(kFloatFamily, img().Op(kFloatFamily, c.body, R(3), Imm(c.angle)));
    EXPECT_EQ(GetF(3), c.want) << std::hex << c.body << " " << c.angle;
  }
}

TEST_F(Floats, ClampTakesTheUpperBoundFromTheStack) {
  struct Case {
    float a, want;
  };
  const Case cases[] = {{5.0f, 3.0f}, {-1.0f, 0.0f}, {2.0f, 2.0f}};
  for (const Case& c : cases) {
    PushWord(Bits(3.0f));
    const uint32_t sp = Sp();
    EXPECT_EQ(Op(0xC7A1B, c.a, 0.0f), c.want) << c.a;
    EXPECT_EQ(Sp(), sp + 4);
  }
  PushWord(Bits(3.0f));
  EXPECT_TRUE(std::isnan(Op(0xC7A1B, std::nanf(""), 0.0f))) << "NaN kept";
}

}  // namespace
}  // namespace script_test
