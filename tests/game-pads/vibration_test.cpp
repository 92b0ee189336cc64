// Controller vibration: the motor, its countdown task and the effect queues.
#include "game/pads/vibration.h"
#include "game/pads/pad_driver.h"
#include "tests/game-pads/pad_fixture.h"

GUEST_DECLARE(0007AC50);
GUEST_DECLARE(0007B5C0);
GUEST_DECLARE(0007B610);

namespace {

using namespace padtest;

class Vibration : public PadTest {
 protected:
  uint32_t Request(uint32_t port, uint32_t duration, uint32_t priority = 0) {
    return CallCdecl(sub_0001E8F0, {port, 1, duration, priority, 0x9551E0});
  }
  // One frame of the countdown task: the tick and the end-of-frame message.
  void TaskFrame() {
    CallCdecl(sub_0007AC50, {0, 0});
    CallCdecl(sub_0007AC50, {0, 8});
  }
  std::vector<uint8_t> QueuedPriorities(uint32_t port) {
    std::vector<uint8_t> out;
    for (uint32_t n = guest::Read32(pads::kQueueHeads + 12 * port + 8); n; n = guest::Read32(n)) {
      out.push_back(guest::Read8(n + 9));
    }
    return out;
  }
};

TEST_F(Vibration, DurationTenRunsElevenFrames) {
  Start(0x4);
  Poll();
  EXPECT_EQ(Request(2, 10), 1u);
  ASSERT_EQ(g_motors.size(), 1u);
  EXPECT_EQ(g_motors[0].port, 2);
  EXPECT_EQ(g_motors[0].low, 0xFFFF);
  EXPECT_EQ(g_motors[0].high, 0);
  int frames_on = 0;
  while (g_motors.size() == 1 && frames_on < 100) {
    TaskFrame();
    ++frames_on;
  }
  EXPECT_EQ(frames_on, 11);
  ASSERT_EQ(g_motors.size(), 2u);
  EXPECT_EQ(g_motors[1].low, 0);
  EXPECT_EQ(g_motors[1].high, 0);
  TaskFrame();
  EXPECT_EQ(g_motors.size(), 2u);
}

TEST_F(Vibration, SecondRequestOnlyExtends) {
  Start(0x4);
  Poll();
  Request(2, 10);
  for (int i = 0; i < 5; ++i) TaskFrame();
  Request(2, 3);
  EXPECT_EQ(g_motors.size(), 1u);
  EXPECT_EQ(guest::Read32(pads::kCountdowns + 8), 8u);
}

TEST_F(Vibration, QueueBoundAndOrder) {
  Start(0x4);
  Poll();
  EXPECT_EQ(Request(2, 1, 2), 1u);
  EXPECT_EQ(Request(2, 1, 0), 1u);
  EXPECT_EQ(Request(2, 1, 1), 1u);
  EXPECT_EQ(QueuedPriorities(2), (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(Request(2, 1, 0), 0u);  // the fourth since the queue was emptied
  EXPECT_EQ(guest::Read16(pads::kQueueHeads + 24 + 4), 3);
  CallCdecl(sub_0001E870, {2});
  EXPECT_TRUE(QueuedPriorities(2).empty());
  EXPECT_EQ(Request(2, 1, 1), 1u);
  EXPECT_EQ(Request(2, 1, 1), 1u);
  EXPECT_EQ(Request(2, 1, 0), 1u);
  EXPECT_EQ(QueuedPriorities(2), (std::vector<uint8_t>{0, 1, 1}));
}

TEST_F(Vibration, PortWithoutHandleQueuesOnly) {
  Start(0x1);
  Poll();
  EXPECT_EQ(Request(3, 5), 1u);
  EXPECT_TRUE(g_motors.empty());
  EXPECT_EQ(guest::Read32(pads::kCountdowns + 12), 0u);
}

TEST_F(Vibration, PulledPadIsNotStoppedButItsCountdownEnds) {
  Start(0x4);
  Poll();
  Request(2, 1);
  Pull(2);
  Poll();
  for (int i = 0; i < 3; ++i) TaskFrame();
  EXPECT_EQ(g_motors.size(), 1u);
  EXPECT_EQ(guest::Read32(pads::kCountdowns + 8), 0u);
}

TEST_F(Vibration, PlayerRequestsFollowTheOptionAndTheKindTable) {
  Start(0x4);
  Poll();
  // Player 0 plays on port 2.
  guest::Write8(0x9551D4, 1);
  guest::Write8(0x9551D6, 0);
  guest::Write32(0x7B6BC, kKindCases[3]);
  guest::Write32(0x7B6C8, kKindCases[0]);  // kind 0 -> pattern 3, kind 3 -> pattern 0
  EXPECT_EQ(CallCdecl(sub_0007B610, {0, 0, 4}), 1u);
  const uint32_t node = guest::Read32(pads::kQueueHeads + 24 + 8);
  EXPECT_EQ(guest::Read32(node + 4), 3u);
  EXPECT_EQ(guest::Read32(node + 24), 0x9551E0u + 24);
  EXPECT_EQ(guest::Read32(node + 28), 0x9551E0u + 24);
  EXPECT_EQ(g_motors.size(), 1u);

  EXPECT_EQ(CallCdecl(sub_0007B610, {0, 4, 4}), 0u);  // no such kind
  guest::Write16(0x9BFB28, 0);
  CallCdecl(sub_0007B610, {0, 1, 4});
  EXPECT_EQ(guest::Read16(pads::kQueueHeads + 24 + 4), 1);
}

// An entry outside the routine is code of its own: it runs in place of the
// rest, with the request's arguments, and its result is the request's.
TEST_F(Vibration, KindTableEntryOutsideTheRoutineRunsInItsPlace) {
  Start(0x4);
  Poll();
  // Player 0 plays on port 2.
  guest::Write8(0x9551D4, 1);
  guest::Write8(0x9551D6, 0);
  guest::Write32(0x7B6C8, 0x12345);  // kind 3; the other kinds keep their bodies
  static std::vector<uint32_t> s_args;
  RegisterGuest(0x12345, [](X86Context& ctx, uint8_t*) {
    s_args = {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)};
    ctx.eax = 77;
    guest::Return(ctx);
  });
  EXPECT_EQ(CallCdecl(sub_0007B610, {0, 3, 4}), 77u);
  EXPECT_EQ(s_args, (std::vector<uint32_t>{0, 3, 4}));
  EXPECT_TRUE(g_motors.empty());
  EXPECT_EQ(guest::Read16(pads::kQueueHeads + 24 + 4), 0);
  // The other entries still name their bodies.
  EXPECT_EQ(CallCdecl(sub_0007B610, {0, 2, 4}), 1u);
  EXPECT_EQ(guest::Read32(guest::Read32(pads::kQueueHeads + 24 + 8) + 4), 2u);
  EXPECT_EQ(g_motors.size(), 1u);
}

TEST_F(Vibration, OptionModes) {
  Start(0x4);
  Poll();
  guest::Write8(0x9551D4, 1);
  guest::Write8(0x9551D6, 0);
  CallCdecl(sub_0007B5C0, {0, 3});  // the sample on player 0's port
  EXPECT_EQ(g_motors.size(), 1u);
  EXPECT_EQ(guest::Read32(pads::kCountdowns + 8), 22u);
  EXPECT_EQ(guest::Read16(pads::kQueueHeads + 24 + 4), 1);
  CallCdecl(sub_0007B5C0, {2, 2});  // empties the queue of port 2 (the player number)
  EXPECT_EQ(guest::Read16(pads::kQueueHeads + 24 + 4), 0);
  Request(1, 1);
  CallCdecl(sub_0007B600);
  EXPECT_EQ(guest::Read16(pads::kQueueHeads + 12 + 4), 0);
}

}  // namespace
