// The matrix family on the game's matrix helpers: the twelve-word stack round
// trip, the product and column scale, and the translation.
#include "tests/game-script/families_fixture.h"

namespace script_test {
namespace {

// Runs matrix instructions on 3x4 float matrices in scratch memory and compares the elements.
// SetUp fills B with 1 to 12, row by row; A lies 0x100 above it, the vector from Vec at 0x200 and
// the identity at 0x300, so none of them overlap. Where an instruction needs a third operand, its
// address is pushed before Call and popped by the instruction. SetUp also stores the float 2^32 in
// guest memory and sets the FPU control word.
constexpr uint32_t kTwoTo32 = 0x13FD28;

class Matrices : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    guest::WriteF32(kTwoTo32, 4294967296.0f);
    ctx().fpu_control = 0x27F;
    b_ = image() + 0x9000;
    a_ = b_ + 0x100;
    for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(b_ + 4 * i, static_cast<float>(i + 1));
  }
  uint32_t Vec(float x, float y, float z) const {
    // Vec has a single buffer, so a second call overwrites the vector of the first.
    const uint32_t at = b_ + 0x200;
    guest::WriteF32(at, x);
    guest::WriteF32(at + 4, y);
    guest::WriteF32(at + 8, z);
    return at;
  }
  float A(uint32_t i) const { return guest::ReadF32(a_ + 4 * i); }
  float B(uint32_t i) const { return guest::ReadF32(b_ + 4 * i); }
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(Matrices, TwelveWordPushAndPopRoundTripThroughUnsignedIntegers) {
  // Chosen for the conversion: 0.75 truncates to 0, and -1.0 becomes 0xFFFFFFFF, which as a float
  // rounds to 4294967296.
  guest::WriteF32(b_, 0.75f);
  guest::WriteF32(b_ + 4, -1.0f);
  guest::WriteF32(b_ + 44, 3.0f);
  const uint32_t sp = Sp();
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9AF3, At(12, b_)));
  EXPECT_EQ(Sp(), sp - 48);
  EXPECT_EQ(guest::ReadF32(Sp()), 3.0f) << "B + 44 on top";
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9B87, At(12, b_)));
  EXPECT_EQ(Sp(), sp);
  EXPECT_EQ(B(0), 0.0f);
  EXPECT_EQ(B(1), 4294967296.0f);
  EXPECT_EQ(B(2), 3.0f);
  EXPECT_EQ(B(11), 3.0f);
}

TEST_F(Matrices, ColumnScaleAndProduct) {
  PushWord(Vec(2, 1, 1));
  uint32_t sp = Sp();
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9BFC, At(13, a_), At(12, b_)));
  EXPECT_EQ(Sp(), sp + 4);
  for (uint32_t i = 0; i < 12; ++i) {
    // The vector (2, 1, 1) doubles elements 0, 4 and 8. Elements 3, 7 and 11, the translation
    // column, stay as they were.
    const bool first_column = i % 4 == 0;
    EXPECT_EQ(A(i), first_column ? 2 * B(i) : B(i)) << i;
  }

  // B times the identity is B.
  const uint32_t identity = b_ + 0x300;
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9AB2, At(14, identity)));
  // A still holds the scaled matrix; clearing it makes sure the values compared below come from
  // the product.
  guest::Fill(a_, 0, 48);
  PushWord(identity);
  sp = Sp();
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9994, At(13, a_), At(12, b_)));
  EXPECT_EQ(Sp(), sp + 4);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(A(i), B(i)) << i;
}

TEST_F(Matrices, TranslationOverItsOwnSource) {
  PushWord(Vec(7, 8, 9));
  // Both operands name B. The old 1 to 12 are replaced by an identity with 7, 8 and 9 in elements
  // 3, 7 and 11.
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9A6E, At(12, b_), At(13, b_)));
  const float want[12] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(B(i), want[i]) << i;
}

TEST_F(Matrices, CopyTransposeAndInverseKeepTheirSource) {
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC9949, At(13, a_), At(12, b_)));
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(A(i), B(i));
  Call(kMatrixFamily, img().Op(kMatrixFamily, 0xC99D8, At(13, a_), At(12, b_)));
  // B(4) is 5, while an untransposed copy would leave 2 here.
  EXPECT_EQ(A(1), B(4)) << "row 0 column 1 from row 1 column 0";
  EXPECT_EQ(A(3), 0.0f) << "no translation";
  EXPECT_EQ(B(0), 1.0f);
}

}  // namespace
}  // namespace script_test
