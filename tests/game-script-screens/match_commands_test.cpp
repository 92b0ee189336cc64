// The match set-up, port, round result and slot-data commands: one table of
// command → worker, the words it gets, where its answer goes and where the
// script goes on, with the workers recorded (the slot-data state word runs
// for real); the waits of the round result and camera commands run inside a
// program.
#include <gmock/gmock.h>

#include "game/slot_data/slot_data.h"
#include "tests/game-script-screens/screens_fixture.h"

// Checks four command families: set-up, port, round and slot data. Most tests emit a single
// instruction, run its family's function and look at the recorded worker call, the two answer
// registers and the returned script address. Waiting commands need more than one step, so the last
// two tests build a small program and advance it frame by frame. A register written after the wait
// then tells whether the program got past it.
GUEST_DECLARE(000D3460);
GUEST_DECLARE(000D37E0);
GUEST_DECLARE(000D38B0);
GUEST_DECLARE(000D3EA0);

// The arguments are the routine, how many words it takes and what it answers. Except for 0005A940,
// which answers 0, the answer is the low half of the routine's address, so it shows which worker
// it came from.
RECORDING(0003FC80, 1, 0xFC80)
RECORDING(00041860, 1, 0x1860)
RECORDING(00040580, 1, 0x0580)
RECORDING(00040E20, 1, 0x0E20)
RECORDING(00040700, 1, 0x0700)
RECORDING(00040590, 1, 0x0590)
RECORDING(0005A940, 0, 0)
RECORDING(0005A1F0, 2, 0xA1F0)
RECORDING(00040B70, 1, 0x0B70)
RECORDING(00040D50, 1, 0x0D50)
RECORDING(00059980, 3, 0x9980)
RECORDING(00059670, 2, 0x9670)
RECORDING(0004B190, 2, 0xB190)
RECORDING(0004AFB0, 2, 0xAFB0)
RECORDING(0004AD90, 2, 0xAD90)
RECORDING(0004AAE0, 2, 0xAAE0)
RECORDING(0004ACD0, 2, 0xACD0)
RECORDING(0004A090, 2, 0xA090)
RECORDING(0004AD40, 2, 0xAD40)
RECORDING(0005C600, 2, 0xC600)
RECORDING(0005A9C0, 1, 0xA9C0)
RECORDING(0005C1F0, 1, 0xC1F0)
RECORDING(0005C250, 1, 0xC250)
RECORDING(0005C260, 1, 0xC260)
RECORDING(0005C270, 1, 0xC270)
RECORDING(0005C280, 2, 0xC280)
RECORDING(0005C330, 2, 0xC330)
RECORDING(0005C3D0, 1, 0xC3D0)
RECORDING(0005BC10, 1, 0xBC10)
RECORDING(0005D6B0, 2, 0xD6B0)
RECORDING(0005E0B0, 2, 0xE0B0)
RECORDING(0005E4E0, 2, 0xE4E0)
RECORDING(0005C8F0, 2, 0xC8F0)
RECORDING(00049F30, 2, 0x9F30)
RECORDING(00049D40, 2, 0x9D40)

namespace {
// Kept in a variable because the end-of-round test has to change the answer between frames.
uint32_t g_end_answer = 0;
}
// Written out by hand because RECORDING is given a fixed answer. It stands outside the namespaces
// with C linkage, like the other routines.
extern "C" void sub_0004B0D0(X86Context& ctx, uint8_t*) {
  screens_test::Record(ctx, 0x4B0D0, 2, g_end_answer);
}

namespace screens_test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kSetup = 0xD3460, kPort = 0xD37E0, kRound = 0xD38B0, kSlot = 0xD3EA0;
constexpr uint32_t kA = kNotes, kB = kNotes + 4;
constexpr uint32_t kStateWord = slot_data::kState;

// Any value other than the first three ends up at the slot-data family, so a new family needs its
// own case.
X86Function FamilyOf(uint32_t family) {
  switch (family) {
    case kSetup:
      return sub_000D3460;
    case kPort:
      return sub_000D37E0;
    case kRound:
      return sub_000D38B0;
  }
  return sub_000D3EA0;
}

class MatchCommands : public ScreenTest {
 protected:
  // Writes the operand words anew on each call, emits the instruction and returns its address.
  // With one operand only B is encoded.
  uint32_t Emit(uint32_t family, uint32_t body, int operands) {
    guest::Write32(kA, 0xAAAA);
    guest::Write32(kB, 0xBBBB);
    if (operands == 2) return img().Op(family, body, At(5, kA), At(6, kB)).ip;
    if (operands == 1) return img().Op(family, body, At(6, kB)).ip;
    // The bytes 0x12 and 0x34 stand where operand codes would be; a command without operands must
    // not act on them.
    return img().Raw(tables().Op(family), tables().SubOp(family, body), 0x12, 0x34);
  }
};

// `call` holds the expected worker and its arguments; `result` says whether the answer is kept in
// the registers.
struct Row {
  uint32_t family, body;
  int operands;  // 0, 1 (B) or 2 (A, B)
  Seen call;
  bool result;
};

// The table covers three families; the port commands have a test of their own. Where a slot-data
// row lists a 0 among the arguments, the command supplies it itself.
TEST_F(MatchCommands, EachCommandCallsItsWorkerAndKeepsOrDropsItsAnswer) {
  const uint32_t a = 0xAAAA, b = 0xBBBB;
  const std::vector<Row> rows = {
      {kSetup, 0xD347F, 1, {0x3FC80, {b}}, false},   {kSetup, 0xD34AB, 1, {0x41860, {b}}, false},
      {kSetup, 0xD34D7, 1, {0x40580, {b}}, true},    {kSetup, 0xD3509, 1, {0x40E20, {b}}, false},
      {kSetup, 0xD3535, 1, {0x40700, {b}}, true},    {kSetup, 0xD3567, 1, {0x40590, {b}}, true},
      {kSetup, 0xD3599, 1, {0x5A940, {}}, true},     {kSetup, 0xD35CB, 2, {0x5A1F0, {a, b}}, false},
      {kSetup, 0xD3603, 0, {0x5A940, {}}, true},     {kSetup, 0xD361B, 1, {0x40B70, {b}}, true},
      {kSetup, 0xD364D, 1, {0x40D50, {b}}, true},    {kSetup, 0xD367F, 2, {0x5D6B0, {a, b}}, true},
      {kSetup, 0xD36BD, 2, {0x5E0B0, {a, b}}, true}, {kSetup, 0xD36FB, 2, {0x5E4E0, {a, b}}, true},
      {kSetup, 0xD3739, 2, {0x5A940, {}}, true},     {kRound, 0xD38CF, 2, {0x49F30, {a, b}}, false},
      {kRound, 0xD3907, 2, {0x4B190, {a, b}}, true}, {kRound, 0xD3945, 2, {0x4AFB0, {a, b}}, true},
      {kRound, 0xD3983, 2, {0x4AD90, {a, b}}, true}, {kRound, 0xD39C1, 2, {0x4AAE0, {a, b}}, true},
      {kRound, 0xD39FF, 2, {0x4ACD0, {a, b}}, true}, {kRound, 0xD3A3D, 2, {0x49D40, {a, b}}, true},
      {kRound, 0xD3ABF, 2, {0x4A090, {a, b}}, true}, {kRound, 0xD3AFD, 2, {0x4AD40, {a, b}}, true},
      {kSlot, 0xD3EBF, 2, {0x5C600, {a, b}}, false}, {kSlot, 0xD3EF7, 0, {0x5A9C0, {0}}, false},
      {kSlot, 0xD3F0A, 0, {0x5C1F0, {0}}, false},    {kSlot, 0xD3F1D, 0, {0x5C250, {0}}, false},
      {kSlot, 0xD3F30, 0, {0x5C260, {0}}, false},    {kSlot, 0xD3F43, 0, {0x5C270, {0}}, false},
      {kSlot, 0xD3F56, 1, {0x5C280, {b, 0}}, false}, {kSlot, 0xD3F84, 1, {0x5C330, {b, 0}}, false},
      {kSlot, 0xD3FB2, 0, {0x5C270, {0}}, false},    {kSlot, 0xD3FC5, 0, {0x5C3D0, {0}}, false},
      {kSlot, 0xD403C, 1, {0x5BC10, {b}}, true},     {kSlot, 0xD406E, 1, {0x5A940, {}}, true},
  };
  for (const Row& r : rows) {
    const uint32_t ip = Emit(r.family, r.body, r.operands);
    const uint32_t end = img().Cursor();
    // 0x5A5A is not the answer of any worker in the table, so finding it afterwards proves that
    // the register was left alone.
    Set(kResult, 0x5A5A);
    Set(kCompare, 0x5A5A);
    Calls().clear();
    // A command with operands must pass all of them even if its worker takes none, as 0xD3739 does
    // with A and B. Without operands it moves on by exactly one word.
    EXPECT_EQ(RunAt(FamilyOf(r.family), ip), r.operands == 0 ? ip + 4 : end) << std::hex << r.body;
    ASSERT_EQ(Calls().size(), 1u) << std::hex << r.body;
    EXPECT_EQ(Calls()[0].routine, r.call.routine) << std::hex << r.body;
    // The empty workers ignore what they are given.
    if (r.call.routine != 0x5A940) {
      EXPECT_EQ(Calls()[0].args, r.call.args) << std::hex << r.body;
    }
    // For 0x5D6B0 this gives 0xD6B0, the answer its recorder was declared with. The empty worker
    // answers 0, which must also replace the 0x5A5A when the answer is kept.
    const uint32_t answer = r.call.routine == 0x5A940 ? 0 : r.call.routine & 0xFFFF;
    EXPECT_EQ(Get(kResult), r.result ? answer : 0x5A5Au) << std::hex << r.body;
    EXPECT_EQ(Get(kCompare), r.result ? answer : 0x5A5Au) << std::hex << r.body;
  }
}

// This family is addressed by sub-op number directly, not through a routed body.
TEST_F(MatchCommands, PortCommandsAreTheirSubOpsAndOthersDecodeNothing) {
  // Sub-op 0 adds a third argument of 0 to A and B; the other two pass the operands as they are.
  const std::pair<uint32_t, Seen> rows[] = {{0, {0x59980, {0xAAAA, 0xBBBB, 0}}},
                                            {1, {0x59670, {0xAAAA, 0xBBBB}}},
                                            {2, {0x5C8F0, {0xAAAA, 0xBBBB}}}};
  for (const auto& [sub_op, call] : rows) {
    const Emitted e = img().Op(kPort, sub_op, At(5, kA), At(6, kB));
    guest::Write32(kA, 0xAAAA);
    guest::Write32(kB, 0xBBBB);
    Calls().clear();
    Set(kResult, 7);
    EXPECT_EQ(Run(sub_000D37E0, e), e.end) << sub_op;
    EXPECT_THAT(Calls(), ElementsAre(call)) << sub_op;
    EXPECT_EQ(Get(kResult), 7u) << "no answer is kept";
  }
  // Sub-op 3 with operand codes that would need words: nothing is decoded.
  const uint32_t ip = img().Raw(tables().Op(kPort), 3, 0x40, 0x40);
  Calls().clear();
  EXPECT_EQ(RunAt(sub_000D37E0, ip), 0u);
  EXPECT_TRUE(Calls().empty());
}

// Both sub-ops must return 0 and call no worker: 5 leads to a body that has no command, and 24 is
// tried without any route.
TEST_F(MatchCommands, TheSetUpExitAndHighSubOpsHaveNoCommand) {
  // The route has to be in place before the instruction runs, or sub-op 5 would not reach 0xD3771.
  tables().Route(kSetup, 5, 0xD3771);
  const uint32_t op = tables().Op(kSetup);
  for (uint8_t sub_op : {uint8_t{5}, uint8_t{24}}) {
    const uint32_t ip = img().Raw(op, sub_op);
    Calls().clear();
    EXPECT_EQ(RunAt(sub_000D3460, ip), 0u) << int{sub_op};
    EXPECT_TRUE(Calls().empty());
  }
  EXPECT_EQ(ProcessLogCount("match set-up commands (000D3460) have no sub-op 5"), 1)
      << "logged once per process";
}

// One command both reads and writes the state word, depending on the sign of its operand.
TEST_F(MatchCommands, TheStateWordCommandReadsItForANegativeValue) {
  guest::Write32(kStateWord, 3);
  // 0xFFFFFFFF is -1 as a signed word, so the stored 3 is kept and returned in both registers.
  Emitted e = img().Op(kSlot, 0xD3FD8, Imm(0xFFFFFFFF));
  EXPECT_EQ(Run(sub_000D3EA0, e), e.end);
  EXPECT_EQ(guest::Read32(kStateWord), 3u);
  EXPECT_EQ(Get(kResult), 3u);
  EXPECT_EQ(Get(kCompare), 3u);
  // A value that is not negative replaces the word, here 3 by 2.
  e = img().Op(kSlot, 0xD3FD8, Imm(2));
  Run(sub_000D3EA0, e);
  EXPECT_EQ(guest::Read32(kStateWord), 2u);
}

// Inside a program: the end-of-round step holds the thread while its worker
// answers, and goes on within the frame once it answers 0.
TEST_F(MatchCommands, TheEndOfRoundStepHoldsTheProgramUntilItsWorkerAnswersZero) {
  // The move to register 5 comes right after the step, so that register stays 0 for as long as the
  // program is held.
  img().Header(0x1000, 1, 0, 16);
  img().Op(kRound, 0xD3A7B, Imm(0x1234), Imm(2));
  img().Op(kWordFamily, body::kMove, R(5), Imm(1));
  img().Op(kThreadFamily, body::kHalt);
  const uint32_t data = Start(0x1000);
  ASSERT_NE(data, 0u);
  // Any answer but 0 holds the program. The step runs again on each frame, so two frames give two
  // identical calls, and the latest answer can be read in the registers meanwhile.
  g_end_answer = 5;
  Frame(data);
  Frame(data);
  EXPECT_EQ(Reg(data, 1, 5), 0u);
  EXPECT_EQ(Reg(data, 1, kResult), 5u);
  EXPECT_EQ(Reg(data, 1, kCompare), 5u);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0x4B0D0, {0x1234, 2}}, Seen{0x4B0D0, {0x1234, 2}}));
  // The third frame calls the worker once more, gets 0 and reaches the move without waiting for
  // another frame. The calls are not cleared in between, which makes three in all.
  g_end_answer = 0;
  Frame(data);
  EXPECT_EQ(Reg(data, 1, 5), 1u) << "on within the same frame";
  EXPECT_EQ(Reg(data, 1, kResult), 0u);
  EXPECT_EQ(Calls().size(), 3u);
}

// The camera's wait, inside a program: held while a masked bit is set.
TEST_F(MatchCommands, TheCameraWaitHoldsTheProgramWhileItsBitIsSet) {
  const uint32_t record = 0x9BF800;
  // The bit is set from the start, so the first wait can pass only because its mask is 0.
  guest::Write32(record + 80, 0x10);
  img().Header(0x1000, 1, 0, 16);
  img().Op(0xD4C90, 0xD512E, Imm(record));
  img().Word(0);  // no bits: never waits
  img().Op(kWordFamily, body::kMove, R(5), Imm(1));
  // The mask is an inline word after the operand. With 0x10 set in both the mask and the record,
  // the program stops here and register 5 stays at 1 over both frames.
  img().Op(0xD4C90, 0xD512E, Imm(record));
  img().Word(0x10);
  img().Op(kWordFamily, body::kMove, R(5), Imm(2));
  img().Op(kThreadFamily, body::kHalt);
  const uint32_t data = Start(0x1000);
  Frame(data);
  Frame(data);
  EXPECT_EQ(Reg(data, 1, 5), 1u);
  // 0x2F has bit 0x10 clear and the other five low bits set, so passing now shows that bits
  // outside the mask do not hold the program.
  guest::Write32(record + 80, 0x2F);
  Frame(data);
  EXPECT_EQ(Reg(data, 1, 5), 2u);
}

}  // namespace
}  // namespace screens_test
