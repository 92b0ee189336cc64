// The object scripts' control family: nested blocks run through the op table
// at 0x9606E8, whose test entry is a counting family that steps over its
// instruction.
#include <bit>

#include "runtime/cpu/guest_function.h"
#include "tests/game-floatcmds/float_fixture.h"

// Runs control instructions one at a time and checks the address each returns, where 0 means the
// thread stops for this frame. The state under test lives in the thread's slots: the repeat origin
// at 64, the passes left at 68, the resume address at 80 and the frames to wait at 96. Repeats
// call back into the op table for their block, so SetUp installs a stand-alone counting family
// there and tests read how often it ran from a global.
GUEST_DECLARE(00092880);

namespace floatcmds_test {
namespace {

constexpr uint32_t kOpTable = 0x9606E8, kCaseTable = 0x92D8C;
constexpr uint8_t kControl = 1, kCounter = 2;
constexpr uint32_t kCounterFamily = 0x13F600;  // inside the code range, unused
// Control bodies by name.
constexpr uint8_t kEndGroup = 0, kEndThread = 1, kYield = 2, kWaitOperand = 3, kRepeat = 5,
                  kLeaveRepeat = 7, kStartThread = 8, kJump = 12, kJumpZero = 13, kJumpNonZero = 14,
                  kJumpPositive = 15, kJumpNotPositive = 16, kJumpNegative = 17,
                  kJumpNotNegative = 18, kCounted = 19, kTable = 20, kRandom = 21, kAbsolute = 23;

// Both are globals because the counting family is a lambda without captures. SetUp must reset
// them, or one test's count would carry over into the next.
uint32_t g_counted = 0;
bool g_leave = false;  // the counting family clears the repeat origin

class Control : public FloatTest {
 protected:
  void SetUp() override {
    FloatTest::SetUp();
    Cases(kCaseTable, {0x928A3, 0x928E6, 0x9292D, 0x92943, 0x9296E, 0x9298A, 0x92A29, 0x92A84,
                       0x92A9D, 0x92AD4, 0x92AEF, 0x92B07, 0x92B25, 0x92B41, 0x92B62, 0x92B87,
                       0x92BAC, 0x92BD1, 0x92BF6, 0x92C1B, 0x92C56, 0x92CA3, 0x92CE5, 0x92D60});
    // A repeat finds the family of each block instruction through this table, so it needs an entry
    // for each op a test block contains.
    guest::Write32(kOpTable + 4 * kControl, 0x92880);
    guest::Write32(kOpTable + 4 * kCounter, kCounterFamily);
    g_counted = 0;
    g_leave = false;
    RegisterGuest(kCounterFamily, [](X86Context& c, uint8_t*) {
      ++g_counted;
      // Offset 64 of the second argument, the thread's bank, holds the repeat origin. Clearing it
      // is how a nested instruction signals that it has left the repeat.
      if (g_leave) guest::Write32(guest::Arg(c, 1) + 64, 0);
      c.eax = guest::Arg(c, 2) + 4;
      guest::Return(c);
    });
    // Two threads of the group: ours and another.
    other_ = bank_ + 0x200;
    guest::Write32(group_ + 16, bank_);
    guest::Write32(group_ + 20, other_);
    // The count bounds the thread indices: with 2, indices 0 and 1 are valid and 2 is outside.
    guest::Write32(group_ + 48, 2);
  }
  uint32_t Exec(uint32_t ip) { return Run(sub_00092880, ip); }
  // A repeat of `count` counter instructions with A and B in slots 1 and 2.
  uint32_t RepeatBlock(uint32_t count, uint32_t* after) {
    // The instruction and its count word take 8 bytes, so the block starts at ip + 8. With two
    // counter instructions of 4 bytes each, the address after the block is ip + 16.
    Program p(code_);
    const uint32_t ip = p.Pair(kControl, kRepeat, Slot(1), Slot(2));
    p.Word(count);
    for (uint32_t i = 0; i < count; ++i) p.Bare(kCounter, 0);
    *after = p.Here();
    return ip;
  }
  uint32_t other_ = 0;
};

TEST_F(Control, RepeatWithNoPassesAndNoFramesRunsTheBlockOnceAsCode) {
  uint32_t after = 0;
  const uint32_t ip = RepeatBlock(2, &after);
  SetW(1, static_cast<uint32_t>(-1));
  SetW(2, 0);
  EXPECT_EQ(Exec(ip), ip + 8);  // the block's first instruction
  EXPECT_EQ(g_counted, 0u);
  EXPECT_EQ(Word(64), ip);
}

TEST_F(Control, RepeatAllPassesNow) {
  uint32_t after = 0;
  const uint32_t ip = RepeatBlock(2, &after);
  SetW(1, 3);
  SetW(2, 0);
  EXPECT_EQ(Exec(ip), after);
  // Three passes over two instructions run within a single call, because B is 0 and no frame has
  // to pass between them.
  EXPECT_EQ(g_counted, 6u);
  EXPECT_EQ(Word(68), 0u);
}

TEST_F(Control, RepeatOnePassPerFrameKeepsARunningCount) {
  uint32_t after = 0;
  const uint32_t ip = RepeatBlock(2, &after);
  SetW(1, 10);
  SetW(2, 5);
  // The first call runs one of the 2 remaining passes, waits 5 frames and resumes at itself. The
  // second runs the last and resumes after the block, which makes 2 x 2 = 4 instructions.
  SetW(17, 2);  // a count already running is not reloaded from A
  EXPECT_EQ(Exec(ip), 0u);
  EXPECT_EQ(Word(68), 1u);
  EXPECT_EQ(Word(80), ip);  // this instruction again
  EXPECT_EQ(Word(96), 5u);
  EXPECT_EQ(Exec(ip), 0u);
  EXPECT_EQ(Word(68), 0u);
  EXPECT_EQ(Word(80), after);
  EXPECT_EQ(g_counted, 4u);
}

TEST_F(Control, AnInstructionThatLeavesTheRepeatEndsIt) {
  uint32_t after = 0;
  const uint32_t ip = RepeatBlock(3, &after);
  SetW(1, 4);
  SetW(2, 1);
  g_leave = true;
  // The repeat must pass on the address its nested instruction returned, ip + 8 + 4, and not its
  // own end. The remaining count is dropped as well.
  EXPECT_EQ(Exec(ip), ip + 12);  // the first block instruction's result
  EXPECT_EQ(g_counted, 1u);
  EXPECT_EQ(Word(68), 0u);
}

TEST_F(Control, ConditionalJumpsTestRegister22AsASignedWord) {
  // Minus zero shows that the test is on the word and not on the float: its bits are 0x80000000,
  // which is nonzero and negative as an integer. Positive floats keep their sign either way.
  struct Case {
    uint32_t r22;
    uint8_t sub_op;
    bool taken;
  } cases[] = {
      {0, kJumpZero, true},
      {std::bit_cast<uint32_t>(-0.0f), kJumpZero, false},
      {std::bit_cast<uint32_t>(-0.0f), kJumpNegative, true},
      {std::bit_cast<uint32_t>(-0.0f), kJumpNotPositive, true},
      {std::bit_cast<uint32_t>(0.5f), kJumpPositive, true},
      {5, kJumpNonZero, true},
      {0, kJumpNonZero, false},
      {0, kJumpNotNegative, true},
      {0, kJumpPositive, false},
  };
  for (const Case& c : cases) {
    Program p(code_);
    const uint32_t ip = p.Bare(kControl, c.sub_op);
    p.Word(0x40);
    SetW(22, c.r22);
    SetW(16, 0x1234);
    // The offset counts from its own word at ip + 4. A taken jump also clears the repeat origin,
    // while one not taken leaves it as it was.
    EXPECT_EQ(Exec(ip), c.taken ? ip + 4 + 0x40 : ip + 8) << int(c.sub_op) << " " << c.r22;
    EXPECT_EQ(Word(64), c.taken ? 0u : 0x1234u);
  }
}

TEST_F(Control, JumpTableFallsThroughOutOfRangeAndOnZeroEntries) {
  struct Case {
    int32_t v;
    bool jumps;
  } cases[] = {{0, true}, {2, true}, {1, false}, {3, false}, {-1, false}};
  for (const Case& c : cases) {
    Program p(code_);
    const uint32_t ip = p.One(kControl, kTable, Slot(3));
    p.Word(3);
    p.Word(0x100);
    p.Word(0);  // entry 1: continue after the table
    p.Word(0x200);
    SetW(3, static_cast<uint32_t>(c.v));
    const uint32_t entry = ip + 8 + 4 * static_cast<uint32_t>(c.v);
    // An offset counts from its own entry, not from the table's start: index 2 reads the entry at
    // ip + 16 and lands at ip + 16 + 0x200. Falling through means going past all three entries, to
    // ip + 20.
    const uint32_t want = c.jumps ? entry + guest::Read32(entry) : ip + 8 + 12;
    EXPECT_EQ(Exec(ip), want) << c.v;
  }
}

TEST_F(Control, RandomJumpPicksTheDrawnEntry) {
  Program p(code_);
  const uint32_t none = p.Bare(kControl, kRandom);
  p.Word(0);
  p.Bare(kControl, kYield);  // a real instruction follows the empty table
  EXPECT_NE(guest::Read32(none + 8), 0u);
  EXPECT_EQ(Exec(none), none + 8);
  // The draw is spent even though the table is empty, so the test's copy of the seed has to
  // advance too.
  EXPECT_EQ(guest::Read32(0x14C1EC), (seed_ = seed_ * 214013u + 2531011u));  // one draw

  Program q(code_);
  const uint32_t ip = q.Bare(kControl, kRandom);
  q.Word(4);
  for (uint32_t i = 0; i < 4; ++i) q.Word(i == 2 ? 0 : 0x100 + 0x10 * i);
  // The draw is scaled to the table's size: 40000 x 4 / 65536 truncates to entry 2. Draw advances
  // just the test's copy of the seed, so the command that runs afterwards draws the same number.
  const uint32_t i = static_cast<uint32_t>(static_cast<int32_t>(Draw() * 4) / 65536);
  const uint32_t entry = ip + 8 + 4 * i;
  const uint32_t want = guest::Read32(entry) ? entry + guest::Read32(entry) : ip + 24;
  EXPECT_EQ(Exec(ip), want);
}

TEST_F(Control, EndingTheLastRunningThreadEndsTheGroup) {
  Program p(code_);
  const uint32_t ip = p.Bare(kControl, kEndThread);
  // A thread counts as running while its resume address is nonzero. The group's word at +4 is set
  // to 240 once no thread has one.
  guest::Write32(other_ + 80, 0x1000);
  SetW(20, ip);
  SetW(25, 0x2000);
  EXPECT_EQ(Exec(ip), 0u);
  EXPECT_EQ(Word(80), 0u);
  EXPECT_EQ(Word(100), 0u);
  EXPECT_EQ(guest::Read32(group_ + 4), 0u);  // the other thread still runs
  guest::Write32(other_ + 80, 0);
  EXPECT_EQ(Exec(ip), 0u);
  EXPECT_EQ(guest::Read32(group_ + 4), 240u);

  guest::Write32(group_ + 4, 0);
  guest::Write32(other_ + 80, 0x1000);
  EXPECT_EQ(Exec(p.Bare(kControl, kEndGroup)), 0u);
  EXPECT_EQ(guest::Read32(group_ + 4), 240u);
  EXPECT_EQ(guest::Read32(other_ + 80), 0u);
}

TEST_F(Control, WaitsYieldAndCountedJumps) {
  Program p(code_);
  const uint32_t wait = p.One(kControl, kWaitOperand, Imm(3.0f));
  EXPECT_EQ(Exec(wait), 0u);
  EXPECT_EQ(Word(96), std::bit_cast<uint32_t>(3.0f));  // the bits, as an integer count
  EXPECT_EQ(Word(80), wait + 8);
  const uint32_t yield = p.Bare(kControl, kYield);
  EXPECT_EQ(Exec(yield), 0u);
  EXPECT_EQ(Word(80), yield + 4);

  const uint32_t counted = p.Bare(kControl, kCounted);
  // The offset -8 from the word at counted + 4 leads to counted - 4. Slot 18 goes from 2 to 1 and
  // jumps, then to 0 and falls through; a value of -1 jumps without being counted down.
  p.Word(static_cast<uint32_t>(-8));
  SetW(18, 2);
  EXPECT_EQ(Exec(counted), counted - 4);
  EXPECT_EQ(Exec(counted), counted + 8);
  EXPECT_EQ(Word(72), 0u);
  SetW(18, static_cast<uint32_t>(-1));
  EXPECT_EQ(Exec(counted), counted - 4);
  EXPECT_EQ(Word(72), 0xFFFFFFFFu);

  const uint32_t absolute = p.One(kControl, kAbsolute, Inline(0x123450));
  SetW(16, 7);
  EXPECT_EQ(Exec(absolute), 0x123450u);
  EXPECT_EQ(Word(64), 0u);
  const uint32_t jump = p.Bare(kControl, kJump);
  p.Word(12);
  EXPECT_EQ(Exec(jump), jump + 16);
  const uint32_t leave = p.Bare(kControl, kLeaveRepeat);
  SetW(17, 4);
  EXPECT_EQ(Exec(leave), leave + 4);
  EXPECT_EQ(Word(68), 0u);
}

TEST_F(Control, StartingAThreadOutsideTheGroupDoesNothing) {
  Program p(code_);
  const uint32_t ip = p.One(kControl, kStartThread, Inline(1));
  p.Word(0x20);
  EXPECT_EQ(Exec(ip), ip + 12);
  EXPECT_EQ(guest::Read32(other_ + 80), ip + 8 + 0x20);

  // The command logs the bad index and steps over its words, so the script goes on.
  const uint32_t outside = p.One(kControl, kStartThread, Inline(2));
  p.Word(0x20);
  EXPECT_EQ(Exec(outside), outside + 12);
  EXPECT_NE(harness::LogText().find("thread 2"), std::string::npos);
}

TEST_F(Control, SubOpsWithoutCommandAndOperandsOutsideTheFormatHold) {
  Program p(code_);
  // The case table ends at sub-op 23, so 26 has no body and the thread stops with 0.
  EXPECT_EQ(Exec(p.Bare(kControl, 26)), 0u);
  EXPECT_EQ(Exec(p.One(kControl, kWaitOperand, Bad(41))), 0u);
  // The operand is rejected before the wait is stored, so no frame count is left behind.
  EXPECT_EQ(Word(96), 0u);
  EXPECT_NE(harness::LogText().find("outside the format"), std::string::npos);
}

}  // namespace
}  // namespace floatcmds_test
