// The 32-, 16- and 8-bit integer families over thread slots: A in slot 1,
// B in slot 2, Q in slot 3.
#include <bit>

#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"

// The word, halfword and byte families, in that order. The same sub-op number can mean different
// things in them.
GUEST_DECLARE(00092FE0);
GUEST_DECLARE(00093590);
GUEST_DECLARE(00093AE0);

namespace floatcmds_test {
namespace {

constexpr uint8_t kOp = 1;

class Integers : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    // The three tables hold 22, 20 and 11 entries; SubOpsPastTheBoundHold relies on these counts.
    Cases(0x93538, {0x93002, 0x9301E, 0x93056, 0x9308A, 0x930BE, 0x93107, 0x93145, 0x93181,
                    0x931BD, 0x931F8, 0x93234, 0x93270, 0x932AC, 0x932E8, 0x93324, 0x93360,
                    0x9339A, 0x933D4, 0x93424, 0x93482, 0x934BE, 0x934F9});
    Cases(0x93A90, {0x935B2, 0x935CE, 0x93609, 0x9363F, 0x93675, 0x936BB, 0x936F9,
                    0x93734, 0x9376F, 0x937AE, 0x937EF, 0x9382A, 0x93865, 0x93888,
                    0x938C3, 0x938FE, 0x9393C, 0x9397A, 0x939E9, 0x93A57});
    Cases(0x93D6C, {0x93B01, 0x93B1C, 0x93B54, 0x93B89, 0x93BBE, 0x93C03, 0x93C41, 0x93C7D, 0x93CB9,
                    0x93CF5, 0x93D2F});
    // 2^32 is the gap between the signed and unsigned reading of a word whose top bit is set:
    // -2147483648 + 4294967296 = 2147483648, the value the conversion test expects for 0x80000000.
    WriteFloats(0x13FD28, {4294967296.0f});
  }
  // Runs `family` sub-op s on A = a, B = b (and Q = q), returning A.
  uint32_t Op(X86Function family, uint8_t s, uint32_t a, uint32_t b, uint32_t q = 0,
              bool three = false) {
    SetW(1, a);
    SetW(2, b);
    SetW(3, q);
    // Slot 22 receives the result of an operation. The marker makes sure that R22 can't pass on a
    // value left by an earlier case.
    SetW(22, 0xDEADBEEF);
    Program p(code_);
    const uint32_t ip = p.Pair(kOp, s, Slot(1), Slot(2));
    if (three) p.More(Slot(3));
    // The next instruction must start right after the last operand, which shows that the sub-op
    // read as many operands as were written.
    EXPECT_EQ(Run(family, ip), p.Here()) << int(s);
    return Word(4);
  }
  // Offset 88 is slot 22, 4 * 22.
  uint32_t R22() const { return Word(88); }
};

// A and slot 22 agree wherever the result is stored. Compare and bit test put it in slot 22 alone:
// 5 - 9 gives -4 and 6 & 3 gives 2 while A stays. Sub-op 20 also differs, since slot 22 gets the
// halfword sign-extended: 0x9876 becomes 0xFFFF9876.
TEST_F(Integers, WordOperations) {
  struct Case {
    uint8_t s;
    uint32_t a, b, want_a, want_r22;
  } cases[] = {
      {1, 5, 9, 9, 9},
      {2, 5, 9, 5, static_cast<uint32_t>(-4)},  // compare leaves A
      {3, 6, 3, 6, 2},                          // bit test leaves A
      {5, 0xFF, 0x0F, 0xF0, 0xF0},
      {6, 0xFFFFFFFF, 2, 1, 1},
      {7, 1, 2, 0xFFFFFFFF, 0xFFFFFFFF},
      {8, 0x10000, 0x10001, 0x10000, 0x10000},
      {9, 0xFFFFFFFE, 2, 0x7FFFFFFF, 0x7FFFFFFF},  // unsigned
      {9, 7, 0, 0, 0},                             // by 0: 0
      {10, 3, 32, 3, 3},                           // the count modulo 32
      {10, 3, 33, 6, 6},
      {11, 0x80000000, 31, 1, 1},  // logical
      {12, 6, 3, 2, 2},
      {13, 6, 3, 7, 7},
      {14, 6, 3, 5, 5},
      {15, 0, 0x0F, 0xFFFFFFF0, 0xFFFFFFF0},
      {16, 0, 5, static_cast<uint32_t>(-5), static_cast<uint32_t>(-5)},
      {19, 0xFFFFFFFF, 10, 5, 5},  // unsigned remainder
      {19, 7, 0, 0, 0},
      {20, 0x12345678, 0xABCD9876, 0x12349876, 0xFFFF9876},  // the upper half stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Op(sub_00092FE0, c.s, c.a, c.b), c.want_a) << int(c.s) << " " << c.a << " " << c.b;
    EXPECT_EQ(R22(), c.want_r22) << int(c.s);
  }
}

TEST_F(Integers, ClampTestsTheLowerBoundFirstUnsigned) {
  struct Case {
    uint32_t a, b, q, want;
  } cases[] = {{1, 5, 10, 5},
               {7, 5, 10, 7},
               {20, 5, 10, 10},
               // B > Q: below B becomes B, at or above B becomes min(A, Q)
               {3, 10, 5, 10},
               {12, 10, 5, 5},
               {0xFFFFFFFF, 5, 10, 10}};
  // 0xFFFFFFFF tells the two readings apart: unsigned it is above Q and becomes 10, signed it
  // would be -1 and become 5. With B = 10 and Q = 5, 3 is below B and becomes 10, and Q is not
  // applied after that.
  for (const Case& c : cases) EXPECT_EQ(Op(sub_00092FE0, 17, c.a, c.b, c.q, true), c.want);
}

TEST_F(Integers, RandomInARangeWrapsBeyond65536) {
  struct Case {
    uint32_t b, q;
  } cases[] = {{10, 10}, {100, 200}, {0, 0x30000}};
  // The result is B plus the upper half of a 32-bit product, so 100 to 200 gives 100 to 199. With
  // a range of 0x30000 the product overflows from a draw of 0x5556 on, and the sum stays below
  // 65536.
  for (const Case& c : cases) {
    // Drawn before Op so that the expected value uses the number the guest is about to draw.
    const uint32_t r = Draw();
    EXPECT_EQ(Op(sub_00092FE0, 18, 0, c.b, c.q, true), c.b + (((c.q - c.b) * r) >> 16));
  }
  EXPECT_EQ(guest::Read32(0x14C1EC), seed_);  // one draw each
}

TEST_F(Integers, ConversionToFloatReadsTheWordUnsigned) {
  EXPECT_EQ(Op(sub_00092FE0, 4, 0, 7), std::bit_cast<uint32_t>(7.0f));
  EXPECT_EQ(R22(), 7u);
  EXPECT_EQ(Op(sub_00092FE0, 4, 0, 0x80000000), std::bit_cast<uint32_t>(2147483648.0f));
}

// Slot 5 is tested. When it isn't zero the thread goes on after the offset word, at ip + 8; when
// it is zero the offset counts from that word, at ip + 4, and slot 16 is cleared.
TEST_F(Integers, JumpOnZeroClearsTheRepeatOrigin) {
  Program p(code_);
  const uint32_t ip = p.One(kOp, 21, Slot(5));
  p.Word(0x30);
  SetW(16, 0x999);
  SetW(5, 1);
  EXPECT_EQ(Run(sub_00092FE0, ip), ip + 8);
  EXPECT_EQ(Word(64), 0x999u);
  SetW(5, 0);
  EXPECT_EQ(Run(sub_00092FE0, ip), ip + 4 + 0x30);
  EXPECT_EQ(Word(64), 0u);
}

// Slot 22 holds the result sign-extended to 32 bits. -32768 / -1 is 32768, which wraps to 0x8000
// again; -7 / 2 is -3, so 0xFFFD. Shift counts are taken modulo 32, not 16: a count of 16 clears
// the halfword and 32 leaves it alone. Sub-op 19 replaces the whole of A, upper half included.
TEST_F(Integers, HalfwordOperationsKeepTheUpperHalf) {
  struct Case {
    uint8_t s;
    uint32_t a, b, want_a, want_r22;
  } cases[] = {
      {6, 0xAAAA8000, 1, 0xAAAA8001, static_cast<uint32_t>(-32767)},
      {9, 0xAAAA8000, 0xFFFF, 0xAAAA8000, static_cast<uint32_t>(-32768)},  // -32768 / -1
      {9, 0x5555000A, 0, 0x55550000, 0},                                   // by 0
      {9, 0x0000FFF9, 2, 0x0000FFFD, static_cast<uint32_t>(-3)},           // toward zero
      {2, 5, 0xFFFF, 5, 6},                                                // compare, signed
      {10, 0x00000001, 16, 0, 0},
      {10, 0x00000003, 32, 3, 3},
      {11, 0x00008000, 20, 0xFFFF, 0xFFFFFFFF},  // arithmetic
      {16, 0x11110000, 0x8000, 0x11118000, static_cast<uint32_t>(-32768)},
      {19, 0x12345678, 0x0000FFFE, 0xFFFFFFFE, 0xFFFFFFFE},  // the whole word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Op(sub_00093590, c.s, c.a, c.b), c.want_a) << int(c.s);
    EXPECT_EQ(R22(), c.want_r22) << int(c.s);
  }
  // The signed clamp: the lower bound first.
  EXPECT_EQ(Op(sub_00093590, 17, 0xFFFF, 0xFFFE, 5, true) & 0xFFFF, 0xFFFFu);
  // -32768 is below B and becomes 3, although Q is 2.
  EXPECT_EQ(Op(sub_00093590, 17, 0x8000, 3, 2, true) & 0xFFFF, 3u);
  // 4 is not below B, so Q applies and gives 2.
  EXPECT_EQ(Op(sub_00093590, 17, 4, 3, 2, true) & 0xFFFF, 2u);
}

TEST_F(Integers, HalfwordRandomUsesASignedProduct) {
  const uint32_t r = Draw();
  // From a draw of 32770 on the product passes 2^31 and turns negative. For 40000 it is
  // 2621360000, read as -1673607296; divided by 65536 toward zero that is -25537, and -32767 -
  // 25537 wraps to the halfword 7232.
  const int32_t product = static_cast<int32_t>(65534u * r);  // Q - B = 32767 - (-32767)
  const uint32_t want = static_cast<uint16_t>(-0x7FFF + product / 65536);
  EXPECT_EQ(Op(sub_00093590, 18, 0xABCD0000, 0x8001, 0x7FFF, true), 0xABCD0000u | want);
}

// B counts with its low half or byte, signed: 0xFFFE is -2 and 0x80 is -128. A takes all 32 bits
// of the float, while slot 22 keeps the integer.
TEST_F(Integers, FloatConversionsWriteTheWholeWord) {
  EXPECT_EQ(Op(sub_00093590, 4, 0xFFFFFFFF, 0x1234FFFE), std::bit_cast<uint32_t>(-2.0f));
  EXPECT_EQ(R22(), static_cast<uint32_t>(-2));
  EXPECT_EQ(Op(sub_00093AE0, 4, 0xFFFFFFFF, 0x12345680), std::bit_cast<uint32_t>(-128.0f));
  EXPECT_EQ(R22(), static_cast<uint32_t>(-128));
}

// Bytes are signed as well: the compare gives 0x11 - (-1) = 0x12, and the bit test 0x81 & 0x80
// gives -128 in slot 22. Sub-op 7 makes 3 of 1 and 2 here but -1 in the word family, so case rows
// can't be moved between families.
TEST_F(Integers, ByteOperationsKeepTheOtherBytes) {
  struct Case {
    uint8_t s;
    uint32_t a, b, want_a, want_r22;
  } cases[] = {
      {1, 0xAABBCCDD, 0x80, 0xAABBCC80, static_cast<uint32_t>(-128)},
      {2, 0x11, 0xFF, 0x11, 0x12},
      {3, 0x81, 0x80, 0x81, static_cast<uint32_t>(-128)},
      {7, 0xAABBCC01, 0x02, 0xAABBCC03, 3},
      {10, 0xAABBCC00, 0x80, 0xAABBCC80, static_cast<uint32_t>(-128)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Op(sub_00093AE0, c.s, c.a, c.b), c.want_a) << int(c.s);
    EXPECT_EQ(R22(), c.want_r22) << int(c.s);
  }
}

// 22, 20 and 11 are the first numbers without a table entry. Each must return 0 rather than jump
// through whatever follows the table.
TEST_F(Integers, SubOpsPastTheBoundHold) {
  Program p(code_);
  EXPECT_EQ(Run(sub_00092FE0, p.Bare(kOp, 22)), 0u);
  EXPECT_EQ(Run(sub_00093590, p.Bare(kOp, 20)), 0u);
  EXPECT_EQ(Run(sub_00093AE0, p.Bare(kOp, 11)), 0u);
}

}  // namespace
}  // namespace floatcmds_test
