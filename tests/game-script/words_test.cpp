// The 32-bit word families: arithmetic, the script stack, offsets, the word
// table, jumps and calls on operand targets, and the plain moves.
#include "tests/game-script/script_fixture.h"

namespace script_test {
namespace {

using namespace body;

class Words : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Two threads are needed because one test starts thread 2 from thread 1, whose bank serves as
    // the running one throughout.
    bare_ = Bare(2, 0, 8);
    bank_ = bare_.Bank(1);
    img().MoveTo(0x400);
  }
  // Runs one command and returns the address of the next, which is how the tests see whether a
  // jump was taken.
  uint32_t Call(uint32_t family, const Emitted& e) { return Run(family, bare_, bank_, e.ip); }
  uint32_t Get(uint32_t k) const { return guest::Read32(bank_ + 4 * k); }
  void Set(uint32_t k, uint32_t v) const { guest::Write32(bank_ + 4 * k, v); }

  BareEnvironment bare_;
  uint32_t bank_ = 0;
};

TEST_F(Words, ArithmeticWrapsAndSetsTheCompareResult) {
  Set(3, 0x7FFFFFFF);
  const Emitted add = img().Op(kWordFamily, kAdd, R(3), Imm(1));
  EXPECT_EQ(Call(kWordFamily, add), add.end);
  EXPECT_EQ(Get(3), 0x80000000u);
  EXPECT_EQ(static_cast<int32_t>(Get(kCompare)), INT32_MIN);
  // This jump reads the compare word left by the add. The sum wrapped to a negative number, so the
  // jump is not taken although both addends were positive.
  const Emitted jump = img().Op(kWordFamily, kJumpIfPositive, Imm(0x120));
  EXPECT_EQ(Call(kWordFamily, jump), jump.end + 4) << "not taken: one word more";

  Set(4, 5);
  // The compare stores the difference, 5 - 7 = -2, and leaves A alone.
  const Emitted cmp = img().Op(kWordFamily, kCompareAB, R(4), Imm(7));
  Call(kWordFamily, cmp);
  EXPECT_EQ(static_cast<int32_t>(Get(kCompare)), -2);
  EXPECT_EQ(Get(4), 5u);
}

TEST_F(Words, OneAddressAsAAndB) {
  struct Case {
    uint32_t family, body, want, compare;
  };
  // Reading both operands before writing gives 21 + 21 = 42 and 21 - 21 = 0. The compare changes
  // only the compare word, and the swap leaves even that at its marker 99.
  const Case cases[] = {{kWordFamily, kAdd, 42, 42},
                        {kWordFamily, kSub, 0, 0},
                        {kWordFamily, kCompareAB, 21, 0},
                        {kMoveFamily, kSwap, 21, 99}};
  for (const Case& c : cases) {
    Set(6, 21);
    Set(kCompare, 99);
    Call(c.family, img().Op(c.family, c.body, R(6), R(6)));
    EXPECT_EQ(Get(6), c.want) << std::hex << c.body;
    EXPECT_EQ(Get(kCompare), c.compare) << std::hex << c.body;
  }
}

TEST_F(Words, PushAddressThenPopStoresTheAddress) {
  const uint32_t sp = Get(kStack);
  Set(8, 0x77);
  Call(kWordFamily, img().Op(kWordFamily, kPushAddress, R(8)));
  EXPECT_EQ(Get(kStack), sp - 4);
  Set(kCompare, 5);
  Call(kWordFamily, img().Op(kWordFamily, kPopB, R(9)));
  // The pushed value is where r8 lies, 4 * 8 = 32 bytes into the bank, and not its content 0x77.
  EXPECT_EQ(Get(9), bank_ + 32);
  EXPECT_EQ(Get(kStack), sp);
  EXPECT_EQ(Get(kCompare), 5u) << "this pop leaves r21";

  Call(kMoveFamily, img().Op(kMoveFamily, kPush, R(8)));
  Call(kMoveFamily, img().Op(kMoveFamily, kPopCompare, R(10)));
  EXPECT_EQ(Get(10), 0x77u);
  EXPECT_EQ(Get(kCompare), 0x77u) << "this one sets it";
}

TEST_F(Words, OffsetsAddressesAndTheWordTable) {
  Call(kWordFamily, img().Op(kWordFamily, kToAddress, R(2), Imm(0x300)));
  EXPECT_EQ(Get(2), image() + 0x300);
  // The exact reverse of the command above: the image base is taken off again, here with one
  // register as both source and target.
  Call(kWordFamily, img().Op(kWordFamily, kToOffset, R(2), R(2)));
  EXPECT_EQ(Get(2), 0x300u);

  guest::Write32(image() + 0x80C, 0xCAFE);
  Set(3, 3);
  // The table's offset is an extra word after the operands, so it must be emitted right behind the
  // command and the next address lies 4 bytes beyond its end. Index 3 reads 0x800 + 4 * 3 = 0x80C.
  const Emitted read = img().Op(kWordFamily, kTableRead, R(4), R(3));
  img().Word(0x800);
  EXPECT_EQ(Call(kWordFamily, read), read.end + 4);
  EXPECT_EQ(Get(4), 0xCAFEu);
}

TEST_F(Words, OperandTargets) {
  const uint32_t sp = Get(kStack);
  const Emitted jump = img().Op(kWordFamily, kJumpIfZero, Imm(0x120));
  Set(kCompare, 0);
  EXPECT_EQ(Call(kWordFamily, jump), image() + 0x120);
  Set(kCompare, 1);
  EXPECT_EQ(Call(kWordFamily, jump), jump.end + 4);
  // A call not taken goes on at its own end, without the extra word that the untaken jump skips.
  // When taken, it pushes that same end as the return address.
  const Emitted call = img().Op(kWordFamily, kCallIfZero, Imm(0x120));
  EXPECT_EQ(Call(kWordFamily, call), call.end);
  EXPECT_EQ(Get(kStack), sp) << "nothing pushed";
  Set(kCompare, 0);
  EXPECT_EQ(Call(kWordFamily, call), image() + 0x120);
  EXPECT_EQ(guest::Read32(sp - 4), call.end);
}

TEST_F(Words, StartThreadFromOperands) {
  // Names thread 1 as the current one. Starting thread 2 then only sets that thread's pc, while a
  // start that names thread 1 itself acts as a jump to the new address.
  guest::Write32(bare_.Bank0() + 4, 1);
  const Emitted start = img().Op(kWordFamily, kStartAB, Imm(2), Imm(0x500));
  EXPECT_EQ(Call(kWordFamily, start), start.end);
  EXPECT_EQ(guest::Read32(bare_.Bank(2) + 4 * kPc), image() + 0x500);
  const Emitted self = img().Op(kWordFamily, kStartAB, Imm(1), Imm(0x600));
  EXPECT_EQ(Call(kWordFamily, self), image() + 0x600);
}

TEST_F(Words, CopiesAndSetCompare) {
  Set(1, 10);
  Set(2, 20);
  // The copy runs from A to B, against the direction of the other moves here, so r2 takes the 10.
  Call(kMoveFamily, img().Op(kMoveFamily, kCopyBack, R(1), R(2)));
  EXPECT_EQ(Get(2), 10u);
  Call(kMoveFamily, img().Op(kMoveFamily, kSwap, R(1), Imm(30)));
  EXPECT_EQ(Get(1), 30u);
  // Stores B in both A and the compare word, where 0xFFFFFFFF reads as -1 to the signed tests.
  Call(kWordFamily, img().Op(kWordFamily, kSetCompare, R(5), Imm(0xFFFFFFFF)));
  EXPECT_EQ(Get(5), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<int32_t>(Get(kCompare)), -1);
}

}  // namespace
}  // namespace script_test
