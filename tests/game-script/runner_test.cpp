// Programs as tasks: banks and environments, the frame (waits, timers,
// handler and per-frame scripts, pause), messages, the exit and the
// teardown, on the real GameHeap and task manager.
#include "game/pads/pause.h"
#include "tests/game-script/script_fixture.h"

namespace script_test {
namespace {

using namespace body;

// Builds small scripts in the image, starts them as tasks with Start and advances them with Frame,
// then reads registers, notes and the task's state. Scripts report through NoteOperand slots,
// which Note reads back. Registers changed with SetReg take effect at the next Frame or
// SendMessage, so the order of set-up, frame and check matters. Later tests replace family
// functions or jump entries in guest memory to watch the dispatch itself.
class Runner : public ScriptTest {};

TEST_F(Runner, AddAndLoopThenWaitThenEnd) {
  const Label handler = img().NewLabel();
  img().Header(1, 0, 16);
  img().Op(kWordFamily, kMove, Global(kEnable), Imm(0x200));  // the exit handler is on
  // The handler is emitted further down, so a 0 is stored now. handler_word remembers where that
  // immediate lies, and it is patched once the label is bound.
  img().Op(kWordFamily, kToAddress, Global(kHandler), Imm(0));
  const uint32_t handler_word = img().Cursor() - 4;
  img().Op(kWordFamily, kMove, R(20), Imm(3));
  // r20 is the loop counter. With 3 in it the add runs three times, leaving 30 in r5 and 0 in r20.
  const Label add = img().Here();
  img().Op(kWordFamily, kAdd, R(5), Imm(10));
  img().Op(kFlowFamily, kLoop);
  img().Target(add);
  img().Imm16(kFlowFamily, kWaitImm, 1);
  img().Op(kThreadFamily, kEnd);
  img().Bind(handler);
  img().Op(kWordFamily, kMove, NoteOperand(0), Global(kReason));
  img().Op(kThreadFamily, kHalt);
  img().Finish();
  // The script turns this offset from the image base into an address, so the base is subtracted
  // here.
  guest::Write32(handler_word, img().AddressOf(handler) - image());

  const uint32_t free_before = LargestFree();
  const uint32_t data = Start();
  ASSERT_NE(data, 0u);
  EXPECT_LT(LargestFree(), free_before);
  EXPECT_EQ(Frame(data), 0u);
  EXPECT_EQ(Reg(data, 1, 5), 30u);
  EXPECT_EQ(Reg(data, 1, 20), 0u);
  // r21 still holds the last add's 30, so the loop instruction does not touch it.
  EXPECT_EQ(Reg(data, 1, kCompare), 30u);
  // A wait of 1 is one frame, counted as 256 units.
  EXPECT_EQ(Reg(data, 1, kWait), 256u);
  EXPECT_TRUE(TaskAlive(data));
  EXPECT_EQ(Note(0), 0u);

  EXPECT_EQ(Frame(data), 0u);
  // The handler noted its reason, the same 0x200 bit that the script had set in the enable
  // register.
  EXPECT_EQ(Note(0), 0x200u) << "the exit handler ran";
  EXPECT_FALSE(TaskAlive(data));
  EXPECT_EQ(LargestFree(), free_before) << "the bank block and the task went back to the heap";
}

TEST_F(Runner, BanksAndStacks) {
  struct Case {
    uint32_t n, e, d;
  };
  for (const Case& c : {Case{3, 5, 16}, Case{1, 0, 0}}) {
    img().Header(c.n, c.e, c.d);
    img().Op(kThreadFamily, kHalt);
    const uint32_t data = Start();
    ASSERT_NE(data, 0u);
    const uint32_t env = Env(data), bank0 = guest::Read32(env + 16);
    // The size is in dwords: 24 for each bank including bank 0, then e extra ones, then d of stack
    // for each thread. For 3, 5 and 16 that is 96 + 5 + 48 = 149.
    EXPECT_EQ(guest::Read32(env + 0), 24 * (c.n + 1) + c.e + c.n * c.d);
    EXPECT_EQ(guest::Read32(env + 4), c.n + 1);
    EXPECT_EQ(guest::Read32(env + 20), bank0 + 96 * (c.n + 1));
    const uint32_t stacks = guest::Read32(env + 24);
    EXPECT_EQ(stacks, bank0 + 96 * (c.n + 1) + 4 * c.e);
    // Stacks grow downward, so each thread starts at the top of its own area. Thread 1 has the
    // highest one, ending with the block: 192 bytes above stacks for three threads of 16 dwords.
    for (uint32_t i = 1; i <= c.n; ++i)
      EXPECT_EQ(Reg(data, i, kStack), stacks + 4 * c.d * (c.n + 1 - i)) << "thread " << i;
    if (c.n == 3) {
      EXPECT_EQ(Reg(data, 1, kStack), stacks + 192);
      EXPECT_EQ(Reg(data, 3, kStack), stacks + 64);
    } else {
      EXPECT_EQ(Reg(data, 1, kStack), bank0 + 4 * 48) << "the stack area is the block's end";
    }
    // Bank 0 as the loader leaves it.
    for (uint32_t k = 0; k < 23; ++k) {
      uint32_t want = 0;
      if (k == kTimeStep) want = 256;
      if (k == kTask) want = data;
      // Registers 15 to 22 mirror the environment's dwords 0 to 7; r19, for instance, is the dword
      // at env + 16, the address of bank 0.
      if (k >= 15) want = guest::Read32(env + 4 * (k - 15));
      EXPECT_EQ(Reg(data, 0, k), want) << "bank-0 r" << k;
    }
    EXPECT_EQ(Reg(data, 0, 23), image());
    // Thread 1 starts right behind the 16-byte header.
    EXPECT_EQ(Reg(data, 1, kPc), image() + 16);
    EXPECT_EQ(Reg(data, 2, kPc), 0u);
  }
}

TEST_F(Runner, HeaderInsideTheImageAndTargetsFromTheImageBase) {
  // The header lies at offset 0x200, so the code starts at 0x210, yet bank 0's r23 still holds the
  // image base.
  img().Header(0x200, 1, 0, 4);
  img().Op(kFlowFamily, kJump);
  const Label far = img().NewLabel();
  img().Target(far);
  img().MoveTo(0x300);
  img().Bind(far);
  img().Op(kThreadFamily, kHalt);
  const uint32_t data = Start(0x200);
  EXPECT_EQ(Reg(data, 1, kPc), image() + 0x210);
  EXPECT_EQ(Reg(data, 0, 23), image());
  Frame(data);
  // The target 0x300 is counted from the image base; counted from the header it would be image() +
  // 0x500. The halt there keeps the program counter in place.
  EXPECT_EQ(Reg(data, 1, kPc), image() + 0x300);
}

TEST_F(Runner, RefusedPrograms) {
  const uint32_t free_before = LargestFree();
  img().Header(0, 0, 0);
  EXPECT_EQ(Start(), 0u) << "no thread";
  // Two banks are 48 dwords, and 48 + 0xFFFFFFF0 is 0x100000020. Cut to 32 bits it would look like
  // a block of 32 dwords.
  img().Header(1, 0xFFFFFFF0, 0);
  EXPECT_EQ(Start(), 0u) << "a block beyond 32 bits";
  // 0x80000 dwords are 2 MB: the size fits in 32 bits, so here it is the heap that has no such
  // block.
  img().Header(1, 0x80000, 0);
  EXPECT_EQ(Start(), 0u) << "no block that large";
  // 24 * 2^32 + (2^32 - 1) + (2^32 - 1) * (2^32 - 24) is 2^64 + 23, so even a 64-bit sum has to be
  // guarded against wrapping.
  img().Header(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFE8);
  EXPECT_EQ(Start(), 0u) << "sizes whose 64-bit sum wraps to 23 dwords";
  EXPECT_EQ(LargestFree(), free_before) << "no task is left";
  EXPECT_EQ(LogCount("is refused"), 4);
}

TEST_F(Runner, WaitCounterHoldsUntilBelowOneFrame) {
  img().Header(1, 0, 4);
  const Label top = img().Here();
  img().Op(kWordFamily, kAdd, R(6), Imm(1));
  img().Imm16(kFlowFamily, kWaitImm, 0);  // ends the turn
  img().Op(kFlowFamily, kJump);
  img().Target(top);
  const uint32_t data = Start();
  // Each frame subtracts 256 first and then compares: 600 becomes 344 and holds, 344 becomes 88
  // and the thread runs. The script's wait of 0 leaves the 88 as it is.
  SetReg(data, 1, kWait, 600);
  Frame(data);
  EXPECT_EQ(Reg(data, 1, kWait), 344u);
  EXPECT_EQ(Reg(data, 1, 6), 0u) << "held";
  Frame(data);
  EXPECT_EQ(Reg(data, 1, kWait), 88u);
  EXPECT_EQ(Reg(data, 1, 6), 1u) << "runs";
  Frame(data);
  EXPECT_EQ(static_cast<int32_t>(Reg(data, 1, kWait)), -168);
  EXPECT_EQ(Reg(data, 1, 6), 2u);
  Frame(data);
  EXPECT_EQ(static_cast<int32_t>(Reg(data, 1, kWait)), -168) << "not counted below 0";
  EXPECT_EQ(Reg(data, 1, 6), 3u);
}

// The handler script notes why it ran and counts its runs.
Label HandlerScript(ScriptImage& img) {
  // The script is emitted where the image's cursor stands, so callers first end their main script
  // with a halt; otherwise its thread would run on into the handler.
  const Label at = img.Here();
  img.Op(kWordFamily, kMove, NoteOperand(0), Global(kReason));
  img.Op(kWordFamily, kAdd, NoteOperand(1), Imm(1));
  img.Op(kWordFamily, kMove, NoteOperand(2), Global(kContext));
  img.Op(kWordFamily, kMove, NoteOperand(3), Global(kMessage));
  img.Op(kThreadFamily, kHalt);
  return at;
}

TEST_F(Runner, TimersRunTheHandlerOnceWithTheLastReason) {
  img().Header(1, 0, 4);
  img().Op(kThreadFamily, kHalt);
  const Label handler = HandlerScript(img());
  const uint32_t data = Start();
  // These bits switch on the counters in r8 and r10. Both start at 1 and expire in the same frame,
  // which gives one handler run with the reason of the later one, 0x1000.
  SetReg(data, 0, kEnable, 0x400 | 0x1000);
  SetReg(data, 0, 8, 1);
  SetReg(data, 0, 10, 1);
  SetReg(data, 0, kHandler, img().AddressOf(handler));
  Frame(data);
  EXPECT_EQ(Note(1), 1u);
  EXPECT_EQ(Note(0), 0x1000u);
  // The high half of the context tells what kind of script runs: 0xFFFF here, 0xFFFE for a
  // per-frame script and 0xFFFD for a message.
  EXPECT_EQ(Note(2), 0xFFFF0001u);
  // The reason is cleared after the handler has run, so the next frame starts without one.
  EXPECT_EQ(Reg(data, 0, kReason), 0u);
  Frame(data);
  EXPECT_EQ(Note(1), 1u) << "counters below 0 never expire again";
  EXPECT_EQ(static_cast<int32_t>(Reg(data, 0, 8)), -1);
  EXPECT_EQ(Reg(data, 0, 9), 0u) << "a counter without its bit is left alone";
}

TEST_F(Runner, PerFrameScriptsRestartAndPauseKeepsThreadsAlive) {
  img().Header(2, 0, 4);
  img().Op(kThreadFamily, kEnd);
  const Label side = img().Here();
  img().Op(kWordFamily, kAdd, NoteOperand(1), Imm(1));
  img().Op(kWordFamily, kMove, NoteOperand(2), Global(kContext));
  img().Imm16(kFlowFamily, kWaitImm, 5);  // ends a side script's run and nothing else
  // Reached if a run continued behind the wait. Three frames give a count of 3, so each frame
  // starts the script again from its top.
  img().Op(kWordFamily, kAdd, NoteOperand(1), Imm(100));
  img().Op(kThreadFamily, kHalt);
  const uint32_t data = Start();
  SetReg(data, 2, kFrameScript, img().AddressOf(side));
  // Option bit 0 together with the pause word holds the threads, while per-frame scripts go on
  // running.
  SetReg(data, 0, kOptions, 1);
  guest::Write16(pads::pause::kWord, 1);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(Frame(data), 0u);
  EXPECT_TRUE(TaskAlive(data)) << "paused threads all count";
  EXPECT_EQ(Note(1), 3u);
  EXPECT_EQ(Note(2), 0xFFFE0002u);
  // The side script's wait of 5 did not reach its thread's own counter.
  EXPECT_EQ(Reg(data, 2, kWait), 0u);
  // Moving the script to thread 1 changes the low half of the context from 2 to 1, the number of
  // the thread that owns it.
  SetReg(data, 1, kFrameScript, img().AddressOf(side));
  SetReg(data, 2, kFrameScript, 0);
  Frame(data);
  EXPECT_EQ(Note(2), 0xFFFE0001u);
  guest::Write16(pads::pause::kWord, 0);
  Frame(data);  // thread 1 ends; thread 2 never ran
  EXPECT_FALSE(TaskAlive(data));
}

TEST_F(Runner, Messages) {
  img().Header(1, 0, 4);
  img().Op(kThreadFamily, kHalt);
  const Label handler = HandlerScript(img());
  const uint32_t data = Start();
  SetReg(data, 0, kEnable, 0x100);
  SetReg(data, 0, kHandler, img().AddressOf(handler));
  // A marker to show that SendMessage puts the context back after the handler has used it.
  SetReg(data, 0, kContext, 0x1234);

  EXPECT_EQ(SendMessage(ctx(), data, 8), 0u);
  EXPECT_EQ(Note(1), 1u);
  EXPECT_EQ(Note(3), 8u);
  EXPECT_EQ(Note(0), 0x100u);
  EXPECT_EQ(Note(2), 0xFFFD0001u);
  EXPECT_EQ(Reg(data, 0, kContext), 0x1234u) << "restored";
  // The return value depends on the message: 0x200 gives 1, while 8 and 0x100 give 0. The handler
  // runs for all three, hence the count of 3 below.
  EXPECT_EQ(SendMessage(ctx(), data, 0x200), 1u);
  EXPECT_EQ(SendMessage(ctx(), data, 0x100), 0u);

  SetReg(data, 0, kOptions, 0x10);
  EXPECT_EQ(SendMessage(ctx(), data, 0x40), 0u);
  EXPECT_EQ(Note(1), 3u) << "r2 bit 4 keeps the handler from running";
  // The message register keeps 0x100, the last message the handler saw; the suppressed 0x40 is not
  // stored.
  EXPECT_EQ(Reg(data, 0, kMessage), 0x100u);

  SetReg(data, 0, kOptions, 0x8);
  EXPECT_EQ(SendMessage(ctx(), data, 1), 1u);
  Frame(data);
  EXPECT_TRUE(TaskAlive(data)) << "r2 bit 3 keeps the program";
  SetReg(data, 0, kOptions, 0);
  EXPECT_EQ(SendMessage(ctx(), data, 1), 1u);
  EXPECT_TRUE(TaskAlive(data)) << "deleted only at the next frame";
  Frame(data);
  EXPECT_FALSE(TaskAlive(data));
}

// A family that notes its call and ends the turn.
void NotingFamily(X86Context& ctx, uint8_t*) {
  // Byte offset 60 is Note(15), a slot the other scripts here leave alone. Argument 2 is the
  // instruction's address.
  guest::Write32(kNotes + 60, guest::Arg(ctx, 2));
  ctx.eax = 0;
  guest::Return(ctx);
}

TEST_F(Runner, FamilyTableIsReadAtEveryInstruction) {
  img().Header(1, 0, 4);
  const uint32_t ip = img().Op(kThreadFamily, kHalt).ip;
  const uint32_t data = Start();
  Frame(data);
  EXPECT_EQ(Note(15), 0u);
  RegisterGuest(0x60000, NotingFamily);
  // Replaces the function for the halt's opcode after the program has already run a frame. The
  // halted thread is still at ip, so the next frame meets the same instruction through the new
  // entry.
  guest::Write32(0x994360 + 4 * guest::Read8(ip), 0x60000);
  Frame(data);
  EXPECT_EQ(Note(15), ip);
}

// Instructions without a command hold the thread and log once.
TEST_F(Runner, NoCommandHoldsTheThread) {
  struct Case {
    uint32_t family;
    int sub_op;  // -1: the family's default body
    uint32_t default_body;
  };
  const Case cases[] = {{kFlowFamily, 82, 0},    {kFlowFamily, -1, kFlowDefault},
                        {kWordFamily, 39, 0},    {kWordFamily, -1, kWordDefault},
                        {kMoveFamily, 5, 0},     {kThreadFamily, 9, 0},
                        {kProgramFamily, 16, 0}, {kDebugLevelFamily, 2, 0}};
  for (const Case& c : cases) {
    img().Header(1, 0, 4);
    // Rows with -1 look up the sub-op whose entry is the family's default body; the others give a
    // number directly.
    const uint8_t sub_op =
        c.sub_op >= 0 ? static_cast<uint8_t>(c.sub_op) : tables().SubOp(c.family, c.default_body);
    const uint32_t ip = img().Raw(tables().Op(c.family), sub_op);
    const uint32_t data = Start();
    // Two frames show that the thread stays on the instruction instead of stepping over it, and
    // they make each row meet it twice.
    for (int f = 0; f < 2; ++f) EXPECT_EQ(Frame(data), 0u);
    EXPECT_EQ(Reg(data, 1, kPc), ip) << std::hex << c.family << " " << c.sub_op;
    EXPECT_TRUE(TaskAlive(data));
  }
  // One line per family and sub-op for the whole process, however often a
  // thread meets it.
  EXPECT_EQ(ProcessLogCount("have no sub-op"), 8);
}

// An entry naming none of a family's bodies is run in the family's place.
void ForeignBody(X86Context& ctx, uint8_t*) {
  guest::Write32(kNotes, guest::Arg(ctx, 0));
  guest::Write32(kNotes + 4, guest::Arg(ctx, 1));
  // Returns the address of the next instruction, argument 2 plus one word, as a one-word command
  // would.
  ctx.eax = guest::Arg(ctx, 2) + 4;
  guest::Return(ctx);
}

TEST_F(Runner, UnknownEntryIsATailCallWithTheFamilysArguments) {
  RegisterGuest(0x60010, ForeignBody);
  const BareEnvironment bare = Bare(1, 0, 4);
  for (uint32_t family : {kFlowFamily, kWordFamily, kThreadFamily, kProgramFamily}) {
    const uint8_t sub_op = tables().SubOp(family, 0x60010);
    const uint32_t ip = img().Raw(tables().Op(family), sub_op);
    // Clears both notes, since env and the bank are the same for each family and old values would
    // pass the checks.
    guest::Fill(kNotes, 0, 8);
    // The ip + 4 computed by ForeignBody has to come back unchanged through the family function.
    EXPECT_EQ(CallCdecl(FamilyFunction(family), {bare.env, bare.Bank(1), ip}), ip + 4);
    EXPECT_EQ(Note(0), bare.env);
    EXPECT_EQ(Note(1), bare.Bank(1));
  }
}

}  // namespace
}  // namespace script_test
