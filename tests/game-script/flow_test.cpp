// The flow-control family with inline targets, called directly on a bare
// environment and run by the runner where turns matter.
#include "tests/game-script/script_fixture.h"

namespace script_test {
namespace {

using namespace body;

// Checks how the flow commands move a thread: each call returns the next command address, or 0
// when the thread's turn ends. Most tests emit a command, prepare the bank's registers and the
// context word, call it and read the registers back; one runs a whole script through the runner,
// because it depends on what happens within a single turn. The context word in bank 0 says which
// thread is running, and 0xFFFE in its upper half marks that thread's side script. Banks and
// stacks are shared by the calls of a test, so their order matters.
class Flow : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Three threads with stacks of 8 words each, 32 bytes. The stack tops checked below follow
    // from this: thread 3 starts at stacks + 32 and thread 2 at stacks + 64.
    bare_ = Bare(3, 0, 8);
    bank_ = bare_.Bank(1);
    img().MoveTo(0x400);
  }
  // Bank 0 stands for thread 1's bank, the usual caller.
  uint32_t Call(const Emitted& e, uint32_t bank = 0) {
    return Run(kFlowFamily, bare_, bank ? bank : bank_, e.ip);
  }
  void SetContext(uint32_t context) { guest::Write32(bare_.Bank0() + 4, context); }

  BareEnvironment bare_;
  uint32_t bank_ = 0;
};

// The wait is kept in 1/256 frames, so 3 frames add 3 * 256 = 768 to the 10 already there instead
// of replacing it. The resume address must be saved, since the call returns 0 and the thread comes
// back later.
TEST_F(Flow, WaitAddsFramesInThreadsAndNothingInSideScripts) {
  guest::Write32(bank_, 10);
  const Emitted e = img().Imm16(kFlowFamily, kWaitImm, 3);
  SetContext(1);
  EXPECT_EQ(Call(e), 0u);
  EXPECT_EQ(guest::Read32(bank_), 10u + 768);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kPc), e.ip + 4);
  guest::Write32(bank_ + 4 * kPc, 0);
  SetContext(0xFFFE0001);
  EXPECT_EQ(Call(e), 0u);
  EXPECT_EQ(guest::Read32(bank_), 10u + 768);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kPc), 0u);

  SetContext(1);
  // 0x01000002 shifted left by 8 keeps only 0x200, which is 512.
  const Emitted b = img().Op(kFlowFamily, kWaitB, Imm(0x01000002));
  EXPECT_EQ(Call(b), 0u);
  EXPECT_EQ(guest::Read32(bank_), 10u + 768 + 512) << "the shift drops the high byte";
  EXPECT_EQ(guest::Read32(bank_ + 4 * kPc), b.end);
}

TEST_F(Flow, StartingThreads) {
  const Label t = img().NewLabel();
  const uint32_t stacks = guest::Read32(bare_.env + 24);
  const uint32_t bank2 = bare_.Bank(2);
  const Emitted start2 = img().Imm16(kFlowFamily, kStartImm, 2);
  img().Target(t);
  img().Bind(t);
  const uint32_t target = img().Cursor();

  // From thread 1: thread 2 set up, thread 1 goes on.
  SetContext(1);
  guest::Write32(bank2 + 4 * kWait, 77);
  guest::Write32(bank2 + 4 * kStack, 5);
  // The command is 4 bytes and its inline target word another 4, so the caller goes on at ip + 8.
  EXPECT_EQ(Call(start2), start2.ip + 8);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kPc), target);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kWait), 0u);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kStack), stacks + 4 * 8 * 2);

  // Thread 2 restarting itself: stack reset, goes on at the target at once.
  guest::Write32(bank2 + 4 * kStack, 5);
  SetContext(2);
  EXPECT_EQ(Call(start2, bank2), target);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kStack), stacks + 64);

  // From thread 2's side script: its stack is left alone.
  guest::Write32(bank2 + 4 * kStack, 5);
  guest::Write32(bank2 + 4 * kWait, 77);
  SetContext(0xFFFE0002);
  // The context names thread 2, but a side script is not the thread itself: it goes on after the
  // command instead of jumping to the target.
  EXPECT_EQ(Call(start2, bank2), start2.ip + 8);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kStack), 5u);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kWait), 0u);

  // B form, target at e.
  SetContext(1);
  const Emitted start3 = img().Op(kFlowFamily, kStartB, Global(9));
  img().Target(t);
  // Global 9 is the word at byte 36 of bank 0. It is written after the command was emitted, which
  // works because the operand is read when the command runs.
  guest::Write32(bare_.Bank0() + 36, 3);
  EXPECT_EQ(Call(start3), start3.end + 4);
  EXPECT_EQ(guest::Read32(bare_.Bank(3) + 4 * kPc), target);
  EXPECT_EQ(guest::Read32(bare_.Bank(3) + 4 * kStack), stacks + 32);
}

// The counter goes 1, 2, 3 and the compare with 3 then leaves the loop, so two restarts take
// place. Each drops the 0x55 pushed just before it; otherwise the stack would end two words lower.
TEST_F(Flow, ThreadRestartingItselfGoesOnInTheSameTurn) {
  img().Header(0, 1, 0, 4);
  const Label top = img().Here();
  img().Op(kWordFamily, kAdd, NoteOperand(0), Imm(1));
  img().Op(kWordFamily, kCompareAB, NoteOperand(0), Imm(3));
  const Label out = img().NewLabel();
  img().Op(kWordFamily, kJumpIfZero, Imm(0));
  // The jump takes its target as a plain operand, an offset from the image start. The label is
  // bound further on, so a 0 is emitted, its place remembered and the offset written in after
  // Finish.
  const uint32_t out_word = img().Cursor() - 4;
  img().Word(0);
  img().Op(kMoveFamily, kPush, Imm(0x55));  // the restart drops this
  img().Imm16(kFlowFamily, kStartImm, 1);
  img().Target(top);
  img().Bind(out);
  img().Op(kThreadFamily, kHalt);
  img().Finish();
  guest::Write32(out_word, img().AddressOf(out) - image());
  const uint32_t data = Start();
  const uint32_t top_of_stack = Reg(data, 1, kStack);
  Frame(data);
  EXPECT_EQ(Note(0), 3u) << "three passes in one turn";
  EXPECT_EQ(Reg(data, 1, kStack), top_of_stack);
}

// Awaiting returns 0 while thread 2 has a nonzero resume address and saves nothing, so the thread
// keeps its place and can test again. Stopping thread 2 clears that address, and the same await
// then passes.
TEST_F(Flow, StopAndAwait) {
  const uint32_t bank2 = bare_.Bank(2);
  guest::Write32(bank2 + 4 * kPc, 0x1234);
  const Emitted await = img().Imm16(kFlowFamily, kAwaitImm, 2);
  EXPECT_EQ(Call(await), 0u);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kPc), 0u) << "nothing written";
  const Emitted stop = img().Imm16(kFlowFamily, kStopImm, 2);
  EXPECT_EQ(Call(stop), stop.ip + 4);
  EXPECT_EQ(guest::Read32(bank2 + 4 * kPc), 0u);
  EXPECT_EQ(Call(await), await.ip + 4);
}

// The register is lowered first and tested afterwards: 3 jumps at 2 and 1 and falls through at 0,
// so a body runs three times. Entering with 0 gives -1, and a negative count is no longer lowered,
// so the loop never ends.
TEST_F(Flow, CountedLoop) {
  const Label back = img().Here();
  const Emitted loop = img().Op(kFlowFamily, kLoop);
  img().Target(back);
  const uint32_t to = img().AddressOf(back);
  guest::Write32(bank_ + 4 * kLoopRegister, 3);
  EXPECT_EQ(Call(loop), to);
  EXPECT_EQ(Call(loop), to);
  EXPECT_EQ(Call(loop), loop.ip + 8);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kLoopRegister), 0u);
  EXPECT_EQ(Call(loop), to);
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(bank_ + 4 * kLoopRegister)), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(loop), to) << "for ever";
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(bank_ + 4 * kLoopRegister)), -1);
}

TEST_F(Flow, LoopSetUpAndEnd) {
  const uint32_t sp = guest::Read32(bank_ + 4 * kStack);
  const Emitted setup = img().Op(kFlowFamily, kLoopSetup, Imm(2));
  EXPECT_EQ(Call(setup), setup.end);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kLoopRegister), 2u);
  // The setup pushes the loop's start, 4 bytes past its own end, for the loop end to return to.
  EXPECT_EQ(guest::Read32(sp - 4), setup.end + 4);
  const Emitted end = img().Op(kFlowFamily, kLoopEnd);
  EXPECT_EQ(Call(end), setup.end + 4);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kStack), sp);
  // The first loop end lowered the count from 2 to 1, jumped and popped the address. The stack
  // register is put back by hand so that a pop by the second, which reaches 0, would show.
  guest::Write32(bank_ + 4 * kStack, sp - 4);
  EXPECT_EQ(Call(end), end.ip + 4) << "r20 reached 0: nothing popped";
  EXPECT_EQ(guest::Read32(bank_ + 4 * kStack), sp - 4);
}

TEST_F(Flow, ConditionalsCallsAndReturns) {
  const Label to = img().NewLabel();
  const Emitted jump = img().Op(kFlowFamily, kJumpPositive);
  img().Target(to);
  const Emitted call = img().Op(kFlowFamily, kCall);
  img().Target(to);
  const Emitted ret = img().Op(kFlowFamily, kReturn);
  img().Bind(to);
  const uint32_t target = img().Cursor();
  // Only a positive compare register jumps; 0 and -1 go past the target word.
  for (int32_t r21 : {1, 0, -1}) {
    guest::Write32(bank_ + 4 * kCompare, static_cast<uint32_t>(r21));
    EXPECT_EQ(Call(jump), r21 > 0 ? target : jump.ip + 8) << r21;
  }
  const uint32_t sp = guest::Read32(bank_ + 4 * kStack);
  EXPECT_EQ(Call(call), target);
  // The pushed return address skips the call's target word, or the return would run that word as a
  // command.
  EXPECT_EQ(guest::Read32(sp - 4), call.ip + 8);
  EXPECT_EQ(Call(ret), call.ip + 8);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kStack), sp);
}

TEST_F(Flow, SwitchTables) {
  const Label a = img().NewLabel(), b = img().NewLabel();
  const Emitted sw = img().Op(kFlowFamily, kSwitchJump, R(7));
  img().SwitchTable({a, kNoTarget, b});
  const Emitted call = img().Op(kFlowFamily, kSwitchCall, R(7));
  img().SwitchTable({a, kNoTarget, b});
  img().MoveTo(0x100);
  img().Bind(a);
  img().MoveTo(0x200);
  img().Bind(b);
  // The inline table takes 16 bytes, a count word and three targets. Index 1 has no target, while
  // -1 and 3 are out of range; all three go on after the table.
  const uint32_t after = sw.end + 16;
  for (int32_t k : {1, -1, 3}) {
    guest::Write32(bank_ + 4 * 7, static_cast<uint32_t>(k));
    EXPECT_EQ(Call(sw), after) << k;
  }
  guest::Write32(bank_ + 4 * 7, 2);
  EXPECT_EQ(Call(sw), image() + 0x200);
  const uint32_t sp = guest::Read32(bank_ + 4 * kStack);
  // Index 2 picks the third target, so counting starts at 0. The call form pushes the address
  // after its table.
  EXPECT_EQ(Call(call), image() + 0x200);
  EXPECT_EQ(guest::Read32(sp - 4), call.end + 16);
  // Index 1 has no target, so nothing may be pushed. The stack stays at sp - 4 from the call
  // before, which was never returned from.
  guest::Write32(bank_ + 4 * 7, 1);
  EXPECT_EQ(Call(call), call.end + 16);
  EXPECT_EQ(guest::Read32(bank_ + 4 * kStack), sp - 4) << "nothing pushed";
}

}  // namespace
}  // namespace script_test
