// The effect task spawner: a task of priority 15 for the image's effect
// procedure, its data filled from the arguments, run once before returning.
#include <gtest/gtest.h>

#include <vector>

#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "tests/game-sound/sound_fixture.h"

// Spawns the task through sub_000C1580 with a recording procedure registered at the address the
// spawner uses as handler. The procedure copies the task data into g_runs while it runs, so the
// checks see what was filled in before the first run and not what is there afterwards. g_runs is
// shared, so it is cleared before each spawn that is counted.
GUEST_DECLARE(000C1580);

namespace {

using namespace sound_test;

constexpr uint32_t kEffectProcedure = 0xC10C0;

// The numbered fields follow the spawner's argument order. Arguments two and three are the point
// addresses, which appear here only as the resulting position.
struct TaskRun {
  uint32_t data, message;
  std::vector<float> position;
  uint32_t state, first, fourth, fifth, sixth;
};
std::vector<TaskRun> g_runs;

// The effect procedure: records what it found in the data when it ran.
void EffectProcedure(X86Context& ctx, uint8_t*) {
  const uint32_t d = guest::Arg(ctx, 0);
  g_runs.push_back({d,
                    guest::Arg(ctx, 1),
                    {guest::ReadF32(d + 40), guest::ReadF32(d + 44), guest::ReadF32(d + 48)},
                    guest::Read32(d),
                    guest::Read32(d + 4),
                    guest::Read32(d + 52),
                    guest::Read32(d + 56),
                    guest::Read32(d + 60)});
  // Differs from any data address, so the test would notice if the spawner returned the
  // procedure's result in place of the task data.
  ctx.eax = 0x77;
  guest::Return(ctx);
}

class EffectTask : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    g_runs.clear();
    RegisterGuest(kEffectProcedure, EffectProcedure);
    CallCdecl(sub_0007BE30);
    // The spawner takes its midpoint factor from this address, so it must be set before a spawn
    // with two points: x is (2 + 4) * 0.5 = 3.
    WriteFloats(0x13FD00, {0.5f});
    a_ = Scratch() + 0xB0000;
    b_ = a_ + 0x10;
    WriteFloats(a_, {2, 4, -6});
    WriteFloats(b_, {4, 8, 10});
  }
  uint32_t a_ = 0, b_ = 0;
};

TEST_F(EffectTask, IsQueuedAtPriorityFifteenFilledAndRunOnce) {
  const uint32_t data = CallCdecl(sub_000C1580, {0x1234, a_, b_, guest::F(2.5f), 0xAAAA, 0xBBBB});
  ASSERT_NE(data, 0u);
  const uint32_t node = tasks::NodeOf(data);
  EXPECT_EQ(static_cast<uint32_t>(tasks::Handler(node)), kEffectProcedure);
  // The node sits directly before the sentinel of priority 16, which makes it the last one queued
  // at 15.
  EXPECT_EQ(static_cast<uint32_t>(tasks::Prev(tasks::Sentinel(16))), node);
  ASSERT_EQ(g_runs.size(), 1u);
  const TaskRun& run = g_runs[0];
  EXPECT_EQ(run.data, data);
  EXPECT_EQ(run.message, 0u);
  EXPECT_EQ(run.state, 0u);
  EXPECT_EQ(run.first, 0x1234u);
  EXPECT_EQ(run.position, (std::vector<float>{3, 6, 2}));  // (A + B) x 0.5
  EXPECT_EQ(run.fourth, guest::F(2.5f));
  EXPECT_EQ(run.fifth, 0xAAAAu);
  EXPECT_EQ(run.sixth, 0xBBBBu);
}

TEST_F(EffectTask, TheOnePointGivenIsTheOneUsed) {
  struct Case {
    uint32_t a, b;
    std::vector<float> position;
  };
  // A zero address means the point is absent. A single point is used unscaled, not halved, and
  // with neither the position is the origin.
  const Case cases[] = {{a_, 0, {2, 4, -6}}, {0, b_, {4, 8, 10}}, {0, 0, {0, 0, 0}}};
  for (const Case& c : cases) {
    g_runs.clear();
    CallCdecl(sub_000C1580, {0, c.a, c.b, 0, 0, 0});
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].position, c.position);
  }
}

}  // namespace
