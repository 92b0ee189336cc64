// A character's program through the runner: thread 1 runs the behaviour
// step every frame; the action it hands over is performed by thread 2, and
// the machine waits in state 5 until thread 2 has ended.
#include "tests/game-script-character/character_fixture.h"

namespace character_test {
namespace {

using namespace body;

class CharacterProgram : public CharacterTest {};

TEST_F(CharacterProgram, ActionWaitsForThreadTwo) {
  img().Header(2, 32, 16);
  const Label loop = img().Here();
  Emit(0xDB488);  // the behaviour step
  img().Imm16(kFlowFamily, kWaitImm, 1);
  img().Op(kFlowFamily, kJump);
  img().Target(loop);
  const Label thread2 = img().Here();
  img().Imm16(kFlowFamily, kWaitImm, 3);
  img().Op(kThreadFamily, kEnd);

  const uint32_t data = Start();
  SetReg(data, 0, 14, act());
  const uint32_t block = guest::Read32(Env(data) + 20);
  guest::Fill(block, 0, 116);
  CallCdecl(sub_000D8120, {Env(data), block});
  guest::Write16(block + kState, 4);
  guest::Write16(block + kAction, 2);
  guest::Write16(block + kBand, 3);
  SetReg(data, 2, kPc, img().AddressOf(thread2));

  std::vector<uint32_t> states;
  for (int frame = 0; frame < 5; ++frame) {
    Frame(data);
    states.push_back(guest::Read16(block + kState));
    if (frame == 0) {
      EXPECT_EQ(Reg(data, 1, 2), 3u + 4 * 2);
    }
  }
  // Thread 2 sits out frames 1 and 2 and ends in frame 3, after thread 1's
  // step; the step of frame 4 sees it gone.
  EXPECT_EQ(Reg(data, 2, kPc), 0u);
  EXPECT_EQ(states, (std::vector<uint32_t>{5, 5, 5, 5, 0}));
}

}  // namespace
}  // namespace character_test
