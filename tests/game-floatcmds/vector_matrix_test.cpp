// The vector and matrix families on the real maths routines; four of the
// camera and model libraries' vector and matrix routines are recording
// stand-ins, so a test sees the arguments they are handed.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "tests/game-floatcmds/float_fixture.h"

// Encodes single operations and runs them through two entry points, sub_00094F90 for vectors and
// sub_00095580 for matrices. Both return the address after the operands they consumed, which most
// tests check along with the result. A vector operand names the first of its consecutive float
// slots, while a matrix operand names a slot that holds the matrix's address. Four library
// routines are defined at the end of the file to record their arguments, and tests compare that
// record through Calls().
GUEST_DECLARE(00094F90);
GUEST_DECLARE(00095580);

namespace floatcmds_test {
namespace {

using x87::Real;

constexpr uint8_t kOp = 1;
class VectorsAndMatrices : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    Cases(0x95524, {0x94FB0, 0x94FCA, 0x95003, 0x95036, 0x95077, 0x950B8, 0x950F9,
                    0x9513C, 0x9517F, 0x951B4, 0x951E4, 0x9522A, 0x952A3, 0x952F7,
                    0x95327, 0x9534D, 0x953A7, 0x953D8, 0x95483, 0x954C4, 0x954F4});
    Cases(0x95930, {0x955A0, 0x955BA, 0x955EE, 0x95626, 0x95660, 0x956AA, 0x956D2, 0x95719, 0x9575C,
                    0x9579F, 0x957D3, 0x95805, 0x95843, 0x958F5});
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x13FC68, {0.0f});
    WriteFloats(0x140BFC, {0.5f});  // the nudge
    WriteFloats(0x1419E0, {1.0f});  // float angle = binary angle
    // A sine table of sin(2 pi i / 16384).
    const uint32_t table = Scratch() + 0x20000;
    // The 16384 entries span one full turn, so entry 4096 is 1. A binary angle has 65536 steps to
    // the turn, four for each entry, which makes 16384 a quarter turn.
    for (uint32_t i = 0; i < 16384; ++i)
      guest::WriteF32(table + 4 * i, static_cast<float>(std::sin(6.283185307179586 * i / 16384)));
    guest::Write32(0x9C1258, table);
  }
  uint32_t Vec(uint32_t ip) { return Run(sub_00094F90, ip); }
  uint32_t Mat(uint32_t ip) { return Run(sub_00095580, ip); }
  // Fills slots k, k + 1 and k + 2. The tests place vectors four slots apart, so for the vector at
  // slot 8 the z component is FloatOf(10).
  void Set3(uint32_t k, float x, float y, float z) { WriteFloats(SlotAddress(k), {x, y, z}); }
};

TEST_F(VectorsAndMatrices, CopiesInlineSetsAndLengths) {
  Set3(4, 1, 2, 3);
  Program p(code_);
  const uint32_t copy = p.Pair(kOp, 1, Slot(8), Slot(4));
  // An operation with two slot operands takes one 32-bit word.
  EXPECT_EQ(Vec(copy), copy + 4);
  EXPECT_EQ(FloatOf(10), 3.0f);
  guest::WriteF32(kScale, 10.0f);
  const uint32_t set = p.One(kOp, 2, Slot(8));
  p.Float(7);
  p.Float(8);
  p.Float(9);
  // One word for the operation and three for the inline floats make 16 bytes.
  EXPECT_EQ(Vec(set), set + 16);
  EXPECT_EQ(FloatOf(8), 7.0f);  // not scaled
  EXPECT_EQ(FloatOf(10), 9.0f);
  Set3(4, 3, 0, 4);
  Set3(12, 5, 5, 5);
  const uint32_t length = p.Pair(kOp, 16, Slot(12), Slot(4));
  EXPECT_EQ(Vec(length), length + 4);
  EXPECT_EQ(FloatOf(12), 5.0f);
  EXPECT_EQ(FloatOf(13), 5.0f);  // one float only
}

TEST_F(VectorsAndMatrices, NormaliseNudgesTheSource) {
  Set3(4, 2.5f, 0, 0);
  Program p(code_);
  // 2.5 plus the nudge of 0.5 is exactly 3, and the vector's length is then also 3, so the unit
  // vector's x is 1.
  Vec(p.Pair(kOp, 9, Slot(8), Slot(4)));
  EXPECT_EQ(FloatOf(4), 3.0f);  // B.x nudged in place
  EXPECT_EQ(FloatOf(8), 1.0f);
}

TEST_F(VectorsAndMatrices, CameraLibraryRoutinesGetTheOperandAddresses) {
  Program p(code_);
  const uint32_t add = p.Pair(kOp, 3, Slot(8), Slot(4));
  p.More(Slot(12));
  EXPECT_EQ(Vec(add), add + 8);
  const uint32_t negate = p.Pair(kOp, 8, Slot(8), Slot(4));
  EXPECT_EQ(Vec(negate), negate + 4);
  char want[2][64];
  std::snprintf(want[0], 64, "3C440(%X,%X,%X)", SlotAddress(8), SlotAddress(4), SlotAddress(12));
  // BF800000 is the bit pattern of -1.0f: negation is passed on as a multiplication by -1.
  std::snprintf(want[1], 64, "3C3D0(%X,%X,BF800000)", SlotAddress(8), SlotAddress(4));
  // The whole list is compared, so an extra call or a different order fails as well.
  EXPECT_EQ(Calls(), (std::vector<std::string>{want[0], want[1]}));
}

TEST_F(VectorsAndMatrices, AnglesByModeAndAnOtherModeWritesNothing) {
  Program p(code_);
  SetF(2, 0);
  SetF(3, 0);
  for (uint32_t mode : {2u, 1u}) {
    // The nines mark the output, so a mode that writes nothing can be told from one that writes
    // zeros.
    Set3(8, 9, 9, 9);
    const uint32_t ip = p.Pair(kOp, 17, Slot(8), Slot(2));
    p.Word(mode);
    p.More(Slot(3));
    // Three words: the operation with its two slots, the mode, and the second angle.
    EXPECT_EQ(Vec(ip), ip + 12);
    if (mode == 2) {
      EXPECT_EQ(FloatOf(8), 9.0f);
      EXPECT_EQ(FloatOf(10), 9.0f);
    } else {
      EXPECT_EQ(FloatOf(9), 1.0f);  // the direction of angles (0, 0): up
    }
  }
}

// The second angle is the operand after the mode word, not a zero.
TEST_F(VectorsAndMatrices, AnglesByModeTakeTheSecondAngleAfterTheModeWord) {
  struct Case {
    uint32_t mode;
    float x, y, z;
  };
  // Both angles a quarter turn.
  Program p(code_);
  for (const Case c : {Case{1, 0, 0, 1}, Case{0, 0, 1, 0}}) {
    SetF(2, 16384);
    SetF(3, 16384);
    const uint32_t ip = p.Pair(kOp, 17, Slot(8), Slot(2));
    p.Word(c.mode);
    p.More(Slot(3));
    EXPECT_EQ(Vec(ip), ip + 12);
    // Compared with a margin because the table is not exact at its zeros: entry 8192, the sine of
    // half a turn, holds about 1.2e-16.
    EXPECT_NEAR(FloatOf(8), c.x, 1e-6) << "mode " << c.mode;
    EXPECT_NEAR(FloatOf(9), c.y, 1e-6) << "mode " << c.mode;
    EXPECT_NEAR(FloatOf(10), c.z, 1e-6) << "mode " << c.mode;
  }
}

TEST_F(VectorsAndMatrices, KindNoneOverTheClearedOutWordChangesNothing) {
  Program p(code_);
  const uint32_t ip = p.Pair(kOp, 1, None(), Slot(4));
  // An output operand of kind none does not stop the program: the step still moves on by its one
  // word, and the log is where it shows.
  EXPECT_EQ(Vec(ip), ip + 4);
  EXPECT_NE(harness::LogText().find("reads give 0"), std::string::npos);
}

TEST_F(VectorsAndMatrices, MatrixOperandsHoldAddresses) {
  const uint32_t m = data_, n = data_ + 0x40, q = data_ + 0x80;
  // The slots get addresses, not elements. The matrices are 64 bytes apart and each uses twelve
  // floats, so they do not overlap.
  SetW(1, m);
  SetW(2, n);
  SetW(3, q);
  Program p(code_);
  const uint32_t product = p.Pair(kOp, 6, Slot(1), Slot(2));
  p.More(Slot(3));
  EXPECT_EQ(Mat(product), product + 8);
  char want[64];
  std::snprintf(want, sizeof want, "6DFD0(%X,%X,%X)", m, n, q);
  EXPECT_EQ(Calls(), std::vector<std::string>{want});

  // Transpose in place.
  for (int i = 0; i < 12; ++i) guest::WriteF32(m + 4 * i, float(i + 1));
  // The matrix holds 1 to 12 in three rows of four. Elements 1 and 4, at bytes 4 and 16, trade
  // their 2 and 5, and the 4 in the last column at byte 12 becomes 0.
  const uint32_t transpose = p.Pair(kOp, 9, Slot(1), Slot(1));
  EXPECT_EQ(Mat(transpose), transpose + 4);
  EXPECT_EQ(guest::ReadF32(m + 4), 5.0f);
  EXPECT_EQ(guest::ReadF32(m + 16), 2.0f);
  EXPECT_EQ(guest::ReadF32(m + 12), 0.0f);

  // A zero matrix address: nothing happens.
  Calls().clear();
  SetW(3, 0);
  // The program encoded earlier is run again as it stands; its operands are read from the slots at
  // run time, so the zero now in slot 3 takes effect.
  Mat(product);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(VectorsAndMatrices, ColumnToVectorClearsTheFourthFloatOnlyWithTheFlag) {
  const uint32_t m = data_;
  for (int i = 0; i < 12; ++i) guest::WriteF32(m + 4 * i, float(i));
  SetW(2, m);
  for (uint32_t flag : {0u, 1u}) {
    // 42 in the fourth float shows whether it was cleared. The two words after the operation are
    // the flag and then the column; column 3 of this matrix holds 3, 7 and 11.
    WriteFloats(SlotAddress(8), {0, 0, 0, 42});
    Program p(code_);
    const uint32_t ip = p.Pair(kOp, 4, Slot(8), Slot(2));
    p.Word(flag);
    p.Word(3);
    EXPECT_EQ(Mat(ip), ip + 12);
    EXPECT_EQ(FloatOf(8), 3.0f);
    EXPECT_EQ(FloatOf(10), 11.0f);
    EXPECT_EQ(FloatOf(11), flag ? 0.0f : 42.0f);
  }
}

TEST_F(VectorsAndMatrices, AxisRotationByModeStillResolvesTheAngle) {
  SetW(1, data_);
  Program p(code_);
  const uint32_t none = p.Pair(kOp, 12, Slot(1), Imm(123.0f));
  p.Word(3);
  // Cleared first, so that finding 123 there afterwards can only come from this run. Mode 3 makes
  // no rotation call, yet the immediate operand is still fetched.
  guest::WriteF32(0x9C02C4, 0);
  EXPECT_EQ(Mat(none), none + 12);
  EXPECT_EQ(guest::ReadF32(0x9C02C4), 123.0f);  // B resolved
  EXPECT_TRUE(Calls().empty());
  const uint32_t y = p.Pair(kOp, 12, Slot(1), Imm(-5.5f));
  p.Word(1);
  EXPECT_EQ(Mat(y), y + 12);
  char want[64];
  // Mode 1 passes 0x59, the ASCII code of Y, and -5.5 arrives truncated toward zero as the integer
  // -5, which is FFFFFFFB.
  std::snprintf(want, sizeof want, "3C5C0(%X,59,FFFFFFFB)", data_);
  EXPECT_EQ(Calls(), std::vector<std::string>{want});
}

}  // namespace
}  // namespace floatcmds_test

// These sit outside the namespaces with C linkage so that calls to the routines by name arrive
// here. The template arguments are the address printed in the record and the number of arguments
// to record.
extern "C" void sub_0003C3D0(X86Context& c, uint8_t* base) {
  floatcmds_test::RecordCall<0x3C3D0, 3>(c, base);
}
extern "C" void sub_0003C440(X86Context& c, uint8_t* base) {
  floatcmds_test::RecordCall<0x3C440, 3>(c, base);
}
extern "C" void sub_0003C5C0(X86Context& c, uint8_t* base) {
  floatcmds_test::RecordCall<0x3C5C0, 3>(c, base);
}
extern "C" void sub_0006DFD0(X86Context& c, uint8_t* base) {
  floatcmds_test::RecordCall<0x6DFD0, 3>(c, base);
}
