// The vector families: lengths and distances running on into their
// successors, the unsigned round trip of the four-word pop, the one-sided
// tolerance compare, stack operands, and the integer vector commands. The
// camera's vector helpers are stand-ins of their formulas; the scale records
// its factors.
#include <cmath>
#include <vector>

#include "tests/game-script/families_fixture.h"

namespace script_test {
namespace {

// Guest addresses of two float constants. SetUp fills them with 0.001 and 2^32, so the tests need
// no game image for them.
constexpr uint32_t kEps = 0x1416D8, kTwoTo32 = 0x13FD28;

std::vector<float> g_scales;

float F(uint32_t at) {
  return guest::ReadF32(at);
}
// Both inputs of a component are read before its result is written, so out may be the same vector
// as a or b.
void FakeSubtract(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  for (uint32_t i = 0; i < 12; i += 4) guest::WriteF32(out + i, F(a + i) - F(b + i));
  guest::Return(ctx);
}
void FakeScale(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  const float s = guest::ArgF32(ctx, 2);
  g_scales.push_back(s);
  for (uint32_t i = 0; i < 12; i += 4) guest::WriteF32(out + i, F(v + i) * s);
  guest::Return(ctx);
}
// out := q + (p - q) * t
void FakeLerp(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), p = guest::Arg(ctx, 1), q = guest::Arg(ctx, 2);
  // The weight runs from q to p: t = 0 gives q and t = 1 gives p.
  const float t = guest::ArgF32(ctx, 3);
  for (uint32_t i = 0; i < 12; i += 4)
    guest::WriteF32(out + i, F(q + i) + (F(p + i) - F(q + i)) * t);
  guest::Return(ctx);
}

class Vectors : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    g_scales.clear();
    guest::WriteF32(kEps, 0.001f);
    guest::WriteF32(kTwoTo32, 4294967296.0f);
    // As an x87 control word, 0x27F means round to nearest with 53-bit precision and the
    // exceptions masked; the expected values are compared exactly.
    ctx().fpu_control = 0x27F;
  }
  // Fills registers k to k + 2 and leaves k + 3 as it was, so a four-word command needs that one
  // set separately.
  void SetVec(uint32_t k, float x, float y, float z) const {
    SetF(k, x);
    SetF(k + 1, y);
    SetF(k + 2, z);
  }
  // Puts a vector in guest memory and returns its address, for commands that take a pointer from
  // the stack. Slots are 16 bytes apart and not reused within a test; 128 of them fit before the
  // integer test's data at 0x9800.
  uint32_t Vec(float x, float y, float z) {
    const uint32_t at = image() + 0x9000 + 16 * vectors_++;
    guest::WriteF32(at, x);
    guest::WriteF32(at + 4, y);
    guest::WriteF32(at + 8, z);
    return at;
  }
  uint32_t vectors_ = 0;
};

TEST_F(Vectors, LengthRunsOnIntoThePlainLength) {
  SetVec(4, 3, 4, 0);
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC93CC, R(3), R(4)));
  EXPECT_EQ(GetF(3), 5.0f) << "the length, not its square";
  // With A and B the same, the first step overwrites B.x with the square, 3 * 3 + 4 * 4 = 25. The
  // length that follows then sees (25, 4, 0) and gives the root of 625 + 16 = 641.
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC93CC, R(4), R(4)));
  EXPECT_EQ(GetF(4), static_cast<float>(std::sqrt(641.0))) << "the square seen as B.x";
}

TEST_F(Vectors, SquaredDistanceDropsTwoWordsAndLeavesTheDeeperDistance) {
  SetVec(4, 0, 0, 0);
  // The deeper vector is pushed first. The squared distance uses the top one, (100, 0, 0), and the
  // plain distance it runs on into uses (3, 4, 0), overwriting A with 5. Each step drops its own
  // pointer, which makes 8 bytes.
  PushWord(Vec(3, 4, 0));
  PushWord(Vec(100, 0, 0));
  const uint32_t sp = Sp();
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC9435, R(3), R(4)));
  EXPECT_EQ(GetF(3), 5.0f);
  EXPECT_EQ(Sp(), sp + 8);
}

TEST_F(Vectors, FourWordPushAndPopRoundTripThroughUnsignedIntegers) {
  SetVec(4, 1.5f, -2.5f, 3.0f);
  SetF(7, 4.0f);
  const uint32_t sp = Sp();
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC968E, R(4)));
  EXPECT_EQ(Sp(), sp - 16);
  EXPECT_EQ(guest::ReadF32(Sp()), 4.0f) << "B + 12 on top";
  // The push stores the floats unchanged, but the pop takes each through an unsigned integer. 1.5
  // loses its fraction and becomes 1. -2.5 wraps to just below 2^32, where floats are 256 apart,
  // and so rounds to 4294967296.
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC970B, R(4)));
  EXPECT_EQ(Sp(), sp);
  EXPECT_EQ(GetF(4), 1.0f);
  EXPECT_EQ(GetF(5), 4294967296.0f);
  EXPECT_EQ(GetF(6), 3.0f);
  EXPECT_EQ(GetF(7), 4.0f);
}

TEST_F(Vectors, ToleranceCompareIsOneSided) {
  struct Case {
    float ax;
    uint32_t want;
  };
  // The result is 0 unless A exceeds B by more than 0.001. A lies 100 below B in the second case
  // and still passes, 0.002 above fails, and a NaN counts as a difference.
  const Case cases[] = {{1.0f, 0}, {1.0f - 100.0f, 0}, {1.0f + 0.002f, 1}, {std::nanf(""), 1}};
  for (const Case& c : cases) {
    SetVec(4, 1, 2, 3);
    SetVec(8, c.ax, 2, 3);
    Call(kVectorFamily, img().Op(kVectorFamily, 0xC9264, R(8), R(4)));
    EXPECT_EQ(Get(kCompare), c.want) << c.ax;
  }
}

TEST_F(Vectors, StackOperands) {
  // The divide takes the three words on top themselves and drops one.
  SetVec(4, 2, 8, 16);
  // Pushed in reverse, so the divisors read from the top are 2, 4 and 8: 2 / 2 = 1, 8 / 4 = 2, 16
  // / 8 = 2. Two of the words stay behind, which is why sp is read afresh before each later step.
  PushWord(Bits(8.0f));
  PushWord(Bits(4.0f));
  PushWord(Bits(2.0f));
  uint32_t sp = Sp();
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC91E8, R(8), R(4)));
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(GetF(8), 1.0f);
  EXPECT_EQ(GetF(9), 2.0f);
  EXPECT_EQ(GetF(10), 2.0f);

  // Clamp of A's components to [float B, S].
  SetVec(8, -1.0f, 0.5f, 5.0f);
  // The upper bound comes from the stack and the lower one from operand B, so -1 rises to 0, 0.5
  // stays and 5 falls to 1.
  PushWord(Bits(1.0f));
  sp = Sp();
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC95B1, R(8), Imm(Bits(0.0f))));
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(GetF(8), 0.0f);
  EXPECT_EQ(GetF(9), 0.5f);
  EXPECT_EQ(GetF(10), 1.0f);

  // Interpolation: t on top, Q below it; both dropped.
  SetVec(4, 10, 20, 30);
  PushWord(Vec(0, 0, 0));
  PushWord(Bits(0.5f));
  sp = Sp();
  // B is the end reached at t = 1 and Q the start, so halfway from zero turns 10 into 5 and 30
  // into 15.
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC951E, R(8), R(4)));
  EXPECT_EQ(Sp(), sp + 8);
  EXPECT_EQ(GetF(8), 5.0f);
  EXPECT_EQ(GetF(10), 15.0f);

  // Negation is a scale by -1 and touches no stack.
  sp = Sp();
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC92F8, R(8), R(4)));
  // The whole list is compared, so this also shows that the divide, clamp and interpolation above
  // did not call the scale.
  EXPECT_EQ(g_scales, std::vector<float>{-1.0f});
  EXPECT_EQ(GetF(9), -20.0f);
  EXPECT_EQ(Sp(), sp);
}

TEST_F(Vectors, ThreeWordPushUndoneByTheVectorPop) {
  SetVec(4, 1, 2, 3);
  const uint32_t sp = Sp();
  Call(kIntVectorFamily, img().Op(kIntVectorFamily, 0xC8EEF, R(4)));
  EXPECT_EQ(Sp(), sp - 12);
  // The pop goes to r8 rather than back to r4, so values left over from the push can't pass for
  // popped ones.
  Call(kVectorFamily, img().Op(kVectorFamily, 0xC933E, R(8)));
  EXPECT_EQ(Sp(), sp);
  EXPECT_EQ(GetF(8), 1.0f);
  EXPECT_EQ(GetF(9), 2.0f);
  EXPECT_EQ(GetF(10), 3.0f);
}

TEST_F(Vectors, IntegerVectors) {
  // Columns: +0, +16, +32.
  const uint32_t b = image() + 0x9800, a = b + 0x100;
  // The 0xEE filling makes a stray write between the columns visible, since the conversion should
  // touch one word in every 16 bytes.
  guest::Fill(a, 0xEE, 48);
  guest::Write32(b, static_cast<uint32_t>(-7));
  guest::Write32(b + 16, 5);
  // The top bit tells a signed conversion from an unsigned one: it must come out as -2147483648.
  guest::Write32(b + 32, 1u << 31);
  Call(kIntVectorFamily, img().Op(kIntVectorFamily, 0xC8D4D, At(12, a), At(13, b)));
  EXPECT_EQ(guest::ReadF32(a), -7.0f);
  EXPECT_EQ(guest::Read32(a + 4), 0xEEEEEEEEu) << "A + 4 left alone";
  EXPECT_EQ(guest::ReadF32(a + 16), 5.0f);
  EXPECT_EQ(guest::ReadF32(a + 32), -2147483648.0f);

  Set(4, 0xFFFFFFFF);
  Set(5, 2);
  Set(6, 3);
  const uint32_t p = image() + 0x9900;
  guest::Write32(p, 1);
  guest::Write32(p + 4, 10);
  guest::Write32(p + 8, 5);
  PushWord(p);
  const uint32_t sp = Sp();
  Call(kIntVectorFamily, img().Op(kIntVectorFamily, 0xC8DFF, R(8), R(4)));
  EXPECT_EQ(Sp(), sp + 4);
  EXPECT_EQ(Get(8), 0u) << "wraps";
  EXPECT_EQ(Get(9), 12u);
  EXPECT_EQ(Get(10), 8u);
  // The addition dropped its pointer, so it is pushed again. The second command takes the stack
  // vector from B: 2 - 10 = -8.
  PushWord(p);
  Call(kIntVectorFamily, img().Op(kIntVectorFamily, 0xC8E76, R(8), R(4)));
  EXPECT_EQ(static_cast<int32_t>(Get(9)), -8);
}

TEST_F(Vectors, TheDefaultBodyHasNoCommand) {
  const Emitted e = img().Op(kVectorFamily, 0xC97AE);
  Set(kPc, 0x55);
  // A result of 0 means there is no next address to go on from; the marker 0x55 shows that the
  // stored pc isn't touched either.
  EXPECT_EQ(Call(kVectorFamily, e), 0u);
  EXPECT_EQ(Get(kPc), 0x55u);
}

}  // namespace
}  // namespace script_test

extern "C" void sub_0003C470(X86Context& ctx, uint8_t* base) {
  script_test::FakeSubtract(ctx, base);
}
extern "C" void sub_0003C3D0(X86Context& ctx, uint8_t* base) {
  script_test::FakeScale(ctx, base);
}
extern "C" void sub_0003C4A0(X86Context& ctx, uint8_t* base) {
  script_test::FakeLerp(ctx, base);
}
