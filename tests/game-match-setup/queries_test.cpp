// The set-up queries, their second entry points, and the set-up random
// generator.
#include <gmock/gmock.h>
#include <sys/mman.h>

#include "runtime/cpu/guest_memory.h"
#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;

namespace {

class QueriesTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    Reset();
    entry_ = Scratch();
  }
  int32_t Call(X86Function fn, std::initializer_list<uint32_t> args = {}) {
    return static_cast<int32_t>(CallCdecl(fn, args));
  }
  // A call of a second entry point, reached only by its guest address.
  int32_t Dispatch(uint32_t address, const guest::Registers& regs, uint32_t arg = 0) {
    // A second entry skips the start of its routine. If the code after it popped something the
    // skipped part should have pushed, esp would end up off by that much, which the check below
    // catches.
    const uint32_t esp = ctx().esp;
    const uint32_t r = guest::CallAddress(ctx(), address, {arg}, regs);
    EXPECT_EQ(ctx().esp, esp) << "the entry pops only its return address";
    return static_cast<int32_t>(r);
  }
  // The flags live in a block of the test's own that kStageEntry points to, so a test can also
  // clear the pointer to have no stage entry at all.
  void StageEntry(uint32_t flags) {
    guest::Write32(entry_, flags);
    guest::Write32(kStageEntry, entry_);
  }
  uint32_t entry_ = 0;
};

TEST_F(QueriesTest, RandomValuesFollowTheSeed) {
  const uint32_t object = Scratch() + 0x100;
  // The seed steps to 12345 from 0, so the result, taken from the high half, is 0. From 1 the
  // familiar generator step gives 1103515245 + 12345 = 1103527590, whose high half is 16838.
  guest::Write32(object + 16, 0);
  EXPECT_EQ(Call(sub_0003FA60, {object}), 0);
  EXPECT_EQ(guest::Read32(object + 16), 12345u);
  guest::Write32(object + 16, 1);
  EXPECT_EQ(Call(sub_0003FA60, {object}), 16838);
  struct Case {
    uint32_t lo, hi, result;
  };
  const Case cases[] = {
      {100, 200, 151},  // 100 + 100 * 16838 / 32768
      {7, 7, 7},        //
      {10, 0, 131076},  // hi below lo: the product wraps and shifts without sign
  };
  // The seed goes back to 1 for each case, so the draw is 16838 every time. For {10, 0} the
  // product -10 * 16838 wraps to 4294798916; shifted right by 15 it is 131066, and adding lo gives
  // 131076.
  for (const Case& c : cases) {
    guest::Write32(object + 16, 1);
    EXPECT_EQ(CallCdecl(sub_0003FA90, {object, c.lo, c.hi}), c.result) << c.lo << " " << c.hi;
  }
}

TEST_F(QueriesTest, PortsInPlayCountsStateThreeOnlyForArgumentZero) {
  SetState(0, kPlaying);
  SetState(1, kCountdown, -1);
  SetState(3, kHeld);
  EXPECT_EQ(Call(sub_00040A90, {1}), 1);
  EXPECT_EQ(Word(kPortsInPlay), 1);
  EXPECT_EQ(Call(sub_00040A90, {0}), 2);
  EXPECT_EQ(Word(kPortsInPlay), 2);

  // The duel's pause menu counts two; without a pause block nothing is read.
  SetState(0, kOut);
  SetState(1, kOut);
  SetWord(kPhase, 3);
  SetWord(kMode, 4);
  EXPECT_EQ(Call(sub_00040A90, {0}), 0);
  const uint32_t pause_data = Scratch() + 0x200;
  guest::Write32(kPauseData, pause_data);
  SetHalf(pause_data + kPauseDataMode, 13);
  EXPECT_EQ(Call(sub_00040A90, {0}), 2);
  SetWord(kMode, 5);
  EXPECT_EQ(Call(sub_00040A90, {0}), 0);
}

TEST_F(QueriesTest, PortsInPlayWritesTheCountOnlyWhenItChanges) {
  SetState(0, kPlaying);
  SetWord(kPortsInPlay, 1);
  // The set-up block's page is read-only for the call: a write would fault.
  uint8_t* page = guest::Host(kPortsInPlay & ~0xFFFu);
  // The stored count already equals the result, so the routine has no reason to write. Access is
  // restored before the result is checked, since later code needs to write to this page again.
  ASSERT_EQ(mprotect(page, 0x1000, PROT_READ), 0);
  const int32_t n = Call(sub_00040A90, {0});
  mprotect(page, 0x1000, PROT_READ | PROT_WRITE);
  EXPECT_EQ(n, 1);
}

TEST_F(QueriesTest, EachSecondEntryRunsTheRestOfItsRoutine) {
  SetState(0, kPlaying);
  SetState(1, kCountdown);
  SetState(2, kPlaying);
  const uint32_t r0 = Record(0), r1 = Record(1), r2 = Record(2);
  struct Case {
    uint32_t address;
    guest::Registers regs;
    uint32_t arg;
    int32_t result;
  };
  // The entries take the port's record in eax, the count so far in ecx and the port number in edx.
  // With ports 0 and 2 playing and port 1 counting down, a full pass for argument 0 adds 3, so 5
  // becomes 8; argument 1 leaves port 1 out and gives 2. The last case fixes the stored total at
  // 6.
  const Case chain[] = {
      {0x40A98, {.ecx = 5}, 0, 8},                       // the count so far goes on
      {0x40A9C, {.ecx = 0}, 1, 2},                       //
      {0x40AB0, {.eax = r1, .ecx = 0, .edx = 1}, 0, 2},  // from port 1
      {0x40ABC, {.eax = r0, .ecx = 0, .edx = 0}, 0, 2},  // port 0's state-3 test only
      {0x40AC4, {.eax = r2, .ecx = 0, .edx = 2}, 0, 1},  // counts port 2, steps to 3
      {0x40ACC, {.eax = r2, .ecx = 4, .edx = 2}, 0, 4},  // steps past port 2
      {0x40AD0, {.ecx = 6}, 0, 6},                       //
  };
  for (const Case& c : chain)
    EXPECT_EQ(Dispatch(c.address, c.regs, c.arg), c.result) << std::hex << c.address;
  EXPECT_EQ(Word(kPortsInPlay), 6);

  guest::Write8(kPhaseFlags, kEndAtContinue);
  EXPECT_EQ(Call(sub_00040A60), 0) << "phase 0";
  EXPECT_EQ(Dispatch(0x40A6C, {}), 1) << "the entry reads the bit whatever the phase";
  // The flags come in eax here: 2 has the bit of value 2 set, while 5, which is 4 + 1, has not.
  EXPECT_EQ(Dispatch(0x40A88, {.eax = 2}), 1);
  EXPECT_EQ(Dispatch(0x40A88, {.eax = 5}), 0);
  StageEntry(kStageBit1);
  EXPECT_EQ(Dispatch(0x40A7C, {}), 1);
  SetWord(kPhase, 1);
  StageEntry(kStageBit2);
  EXPECT_EQ(Dispatch(0x409FC, {}), 1);
}

TEST_F(QueriesTest, StageQueries) {
  StageEntry(kStageBit1 | kStageBit2 | kStageBit6);
  EXPECT_EQ(Call(sub_00040A00), 0) << "phase 0";
  EXPECT_EQ(Call(sub_00040A40), 0);
  EXPECT_EQ(Call(sub_00040A80), 1) << "whatever the phase";
  SetWord(kPhase, 2);
  EXPECT_EQ(Call(sub_00040A00), 1);
  EXPECT_EQ(Call(sub_00040A40), 1);
  StageEntry(0);
  EXPECT_EQ(Call(sub_00040A00), 0);
  // The stage flags are still 0, so in mode 5 the answer comes from the counter, and it turns to 1
  // between 999 and 1000.
  SetWord(kMode, 5);
  SetWord(kStageCounter, 1000);
  EXPECT_EQ(Call(sub_00040A00), 1);
  SetWord(kStageCounter, 999);
  EXPECT_EQ(Call(sub_00040A00), 0);
  guest::Write32(kStageEntry, 0);
  EXPECT_EQ(Call(sub_00040A80), 0) << "no stage entry has no flags";
}

TEST_F(QueriesTest, CountsOfPortsByState) {
  SetState(0, kOut);
  SetState(1, kCountdown, 1140);
  SetState(2, kPlaying);
  SetState(3, kCountdown, 100);
  guest::Write8(Record(3), port_flag::kPickConfirmed);
  EXPECT_EQ(Call(sub_00040B10), 1) << "active and out";
  EXPECT_EQ(Call(sub_00040B40), 2);
  EXPECT_EQ(Call(sub_00040CB0), 1);
  EXPECT_EQ(Call(sub_00040DE0), 2);
  // The countdown of port 1 gives 1140 / 114 = 10. A spent timer of -1 still counts as a countdown
  // and reads 0; -1 is returned only when no port is in that state.
  EXPECT_EQ(Call(sub_00040B70), 10) << "the first countdown";
  SetState(1, kCountdown, -1);
  EXPECT_EQ(Call(sub_00040B70), 0);
  SetState(1, kOut);
  SetState(3, kOut);
  EXPECT_EQ(Call(sub_00040B70), -1);
}

TEST_F(QueriesTest, GameObjectOfAPort) {
  for (uint32_t p = 0; p < 4; ++p) SetWord(kActorTable + 4 * p, 0x1000 + static_cast<int32_t>(p));
  for (uint32_t p = 0; p < 4; ++p)
    EXPECT_EQ(Call(sub_00040580, {p}), 0x1000 + static_cast<int32_t>(p));
  EXPECT_EQ(Call(sub_00040580, {4}), 0);
  // This is index -1 as a signed number; both ends of the table are guarded.
  EXPECT_EQ(Call(sub_00040580, {0xFFFFFFFF}), 0);
}

TEST_F(QueriesTest, ButtonCheckAsksThePlayersInTheMatch) {
  struct Case {
    int16_t state;
    int32_t timer;
    uint32_t pressed;
    int32_t mode;
    uint32_t selector;
    int32_t result;
  };
  // A playing port counts only once its timer is above 10, and a counting-down port only when its
  // timer has run out. Button 0x100 needs selector 1, and 0x1000 isn't accepted even then. In mode
  // 10 a port that is out may still answer with 0x10, but not with 0x100.
  const Case cases[] = {
      {kPlaying, 11, 0x10, 2, 0, 1},   {kPlaying, 10, 0x10, 2, 0, 0},
      {kCountdown, -1, 0x10, 2, 0, 1}, {kCountdown, 5, 0x10, 2, 0, 0},
      {kPlaying, 11, 0x100, 2, 0, 0},  {kPlaying, 11, 0x100, 2, 1, 1},
      {kOut, 0, 0x10, 10, 0, 1},       {kOut, 0, 0x100, 10, 1, 0},
      {kPlaying, 11, 0x1000, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SetState(1, c.state, c.timer);
    Press(1, c.pressed);
    SetWord(kMode, c.mode);
    EXPECT_EQ(Call(sub_00040D50, {c.selector}), c.result)
        << c.state << " " << c.timer << " " << c.pressed << " " << c.mode;
  }
}

}  // namespace
