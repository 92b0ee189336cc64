// Thread control, the program family's own-image starts and lookups, run
// through the runner or called on a bare environment.
#include "tests/game-script/script_fixture.h"

namespace script_test {
namespace {

using namespace body;

class Threads : public ScriptTest {};

// Ending the program's one thread leaves nothing to run, so the task is gone by the end of that
// same frame.
TEST_F(Threads, EndingTheOnlyThreadFinishesThatFrame) {
  img().Header(1, 0, 4);
  img().Op(kThreadFamily, kEnd);
  const uint32_t data = Start();
  Frame(data);
  EXPECT_FALSE(TaskAlive(data));
}

TEST_F(Threads, StopAllFromAHandlerClearsBankOneToo) {
  img().Header(2, 0, 4);
  img().Op(kThreadFamily, kHalt);
  const Label handler = img().Here();
  img().Op(kThreadFamily, kStopAll);
  const uint32_t data = Start();
  // The stop-all is a single 4-byte word, so this pc points just past it. It and the 0x1234 frame
  // scripts are nonzero markers: the zeros read back below can then only come from the stop.
  SetReg(data, 2, kPc, img().AddressOf(handler) + 4);
  SetReg(data, 2, kFrameScript, 0x1234);
  SetReg(data, 1, kFrameScript, 0x1234);
  SetReg(data, 0, kEnable, 0x100);
  SetReg(data, 0, kHandler, img().AddressOf(handler));
  // The handler runs inside this call, before any frame. The registers are therefore checked
  // first, and the next frame then ends the task.
  EXPECT_EQ(SendMessage(ctx(), data, 4), 0u);
  for (uint32_t i : {1u, 2u}) {
    EXPECT_EQ(Reg(data, i, kPc), 0u) << i;
    EXPECT_EQ(Reg(data, i, kFrameScript), 0u) << i;
  }
  Frame(data);
  EXPECT_FALSE(TaskAlive(data));
}

TEST_F(Threads, TextsAndHousekeeping) {
  const BareEnvironment bare = Bare(1, 3, 4);
  const uint32_t bank = bare.Bank(1), bank0 = bare.Bank0();
  img().MoveTo(0x400);
  // An inline text follows its 4-byte command word, and its length with the terminator is rounded
  // up to a multiple of 4. "ab" takes 3 bytes, so 4 + 4 = 8; "abcd" takes 5, so 4 + 8 = 12; the
  // empty text still takes one padded word.
  for (const auto& [text, length] :
       {std::pair<const char*, uint32_t>{"ab", 8}, {"abcd", 12}, {"", 8}}) {
    const Emitted e = img().Op(kThreadFamily, kText);
    img().String(text);
    EXPECT_EQ(Run(kThreadFamily, bare, bank, e.ip), e.ip + length) << text;
  }

  // Accepting messages clears bit 0x10 and keeps the rest, so 0x17 becomes 0x07. Word 23 is zeroed
  // first to show that the command stores the image base there.
  guest::Write32(bank0 + 4 * kOptions, 0x17);
  guest::Write32(bank0 + 4 * 23, 0);
  const Emitted accept = img().Op(kThreadFamily, kAcceptMessages);
  EXPECT_EQ(Run(kThreadFamily, bare, bank, accept.ip), accept.ip + 4);
  EXPECT_EQ(guest::Read32(bank0 + 4 * kOptions), 0x07u);
  EXPECT_EQ(guest::Read32(bank0 + 4 * 23), image());
  guest::Write32(bank0 + 4 * kOptions, 0);

  const uint32_t shared = guest::Read32(bare.env + 20);
  // The environment was made with 3 as its second number, so three dwords are cleared; the fourth
  // is a guard that must keep 0xFF.
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(shared + 4 * i, 0xFF);
  const Emitted clear = img().Op(kThreadFamily, kClearShared);
  Run(kThreadFamily, bare, bank, clear.ip);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(guest::Read32(shared + 4 * i), 0u);
  EXPECT_EQ(guest::Read32(shared + 12), 0xFFu) << "only e dwords";

  const Emitted stop = img().Op(kThreadFamily, kDebugStop);
  EXPECT_EQ(Run(kThreadFamily, bare, bank, stop.ip), stop.ip + 4);
  EXPECT_EQ(LogCount("debug stop at"), 1);

  // A halt returns 0 instead of a next address, unlike the debug stop, which logs and goes on.
  const Emitted halt = img().Op(kThreadFamily, kHalt);
  EXPECT_EQ(Run(kThreadFamily, bare, bank, halt.ip), 0u);
}

TEST_F(Threads, ProgramInOwnImageAndLookups) {
  img().Header(1, 0, 4);
  img().Op(kProgramFamily, kStartInImage, Imm(12), Imm(0x99));
  img().Word(0x400);
  // The started task arrives in r19, which the own-task command below overwrites, so it has to be
  // noted first. The later lookups answer in r21 and are each noted before the next one replaces
  // them.
  img().Op(kWordFamily, kMove, NoteOperand(0), R(19));
  img().Op(kProgramFamily, kOwnTask);
  img().Op(kProgramFamily, kBank0OfTask, R(19));
  img().Op(kWordFamily, kMove, NoteOperand(1), R(21));
  img().Op(kProgramFamily, kOwnBank0);
  img().Op(kWordFamily, kMove, NoteOperand(2), R(21));
  img().Op(kProgramFamily, kTaskOfBank0, R(21));
  img().Op(kWordFamily, kMove, NoteOperand(3), R(21));
  img().Op(kThreadFamily, kHalt);
  // This second header lies at the offset given by the inline word 0x400, so the new task runs
  // from the same image as its starter.
  img().Header(0x400, 1, 0, 4);
  img().Op(kThreadFamily, kHalt);
  const uint32_t data = Start();
  Frame(data);
  const uint32_t started = Note(0);
  // The checks below read through this pointer, so a failed start must end the test here.
  ASSERT_NE(started, 0u);
  EXPECT_EQ(guest::Read32(started + 4), 0x99u);
  EXPECT_EQ(Reg(started, 1, kPc), image() + 0x410);
  EXPECT_EQ(guest::Read32(Env(started) + 28), 0u) << "no resource record";
  EXPECT_EQ(Reg(started, 0, 23), image());
  EXPECT_EQ(Note(1), Bank(data, 0));
  EXPECT_EQ(Note(2), Bank(data, 0));
  EXPECT_EQ(Note(3), data);
  EXPECT_TRUE(TaskAlive(started));
}

TEST_F(Threads, MessagesToTasks) {
  img().Header(1, 0, 4);
  img().Op(kProgramFamily, kOwnTask);
  img().Op(kProgramFamily, kSend, R(19), Imm(0x40));
  img().Op(kThreadFamily, kHalt);
  // The handler is emitted after the halt, so the thread does not fall into it. It runs only
  // because the program sends 0x40 to its own task, all within one frame.
  const Label handler = img().Here();
  img().Op(kWordFamily, kMove, NoteOperand(0), Global(kMessage));
  img().Op(kThreadFamily, kHalt);
  const uint32_t data = Start();
  SetReg(data, 0, kEnable, 0x100);
  SetReg(data, 0, kHandler, img().AddressOf(handler));
  Frame(data);
  EXPECT_EQ(Note(0), 0x40u);
}

}  // namespace
}  // namespace script_test
