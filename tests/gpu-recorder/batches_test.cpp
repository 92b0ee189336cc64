// Batches, fences, waits, read-backs and the render thread's life.
#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/gpu/recorder/perf_counters.h"
#include "tests/gpu-recorder/recorder_fixture.h"

namespace rectest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using Batches = RecorderTest;

TEST_F(Batches, TheDrawLeavingMoreThan255CommandsSubmits) {
  Start();
  gpu::State s;
  s.render_states[1] = 1;
  rec().Draw(s, 5, 0, 3, nullptr);  // a state command and a draw
  for (int i = 0; i < 253; ++i) rec().Draw(s, 5, 0, 3, nullptr);
  EXPECT_EQ(rec().current().number, 1u);
  EXPECT_EQ(rec().current().commands.size(), 255u);
  rec().Draw(s, 5, 0, 3, nullptr);
  EXPECT_EQ(rec().current().number, 2u);
  EXPECT_TRUE(rec().current().commands.empty());
}

TEST_F(Batches, ClearsAndCopiesNeverSubmit) {
  Start();
  gpu::State s;
  const gpu::Surface a{0, 0x80100000}, b{0, 0x80200000};
  for (int i = 0; i < 200; ++i) {
    s.render_states[2] = i + 1;
    rec().Clear(s, 0, nullptr, 0xF3, 0, 1.0f, 0);
    rec().Copy(a, b, 0, 0, 0);
  }
  EXPECT_EQ(rec().current().number, 1u);
  EXPECT_EQ(rec().current().commands.size(), 600u);
}

// The game runs at most one frame ahead: the second present waits until the
// renderer has finished the first.
TEST_F(Batches, SecondPresentWaitsForTheFirstFrame) {
  Start();
  const gpu::Surface front{Resource(0x80100000), 0x80100000};
  journal_->HoldNext("Present");
  const auto t0 = Clock::now();
  rec().Present(front);
  EXPECT_LT(Clock::now() - t0, 2s);
  ASSERT_TRUE(journal_->WaitHeld());
  std::atomic<bool> returned{false};
  std::thread second([&] {
    rec().Present(front);
    returned = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(returned);
  journal_->Release();
  second.join();
  EXPECT_TRUE(returned);
  EXPECT_GT(gpu::g_perf_wait_kind_ns[5].load(), 0u);
}

TEST_F(Batches, WaitFenceReturnsAfterReplay) {
  Start();
  gpu::State s;
  rec().Draw(s, 4, 0, 3, nullptr);
  const uint32_t fence = rec().Fence();
  EXPECT_TRUE(rec().FencePending(fence));
  const uint64_t waits = gpu::g_perf_waits.load();
  rec().WaitFence(fence);
  EXPECT_EQ(journal_->Count("Draw"), 1u);
  EXPECT_FALSE(rec().FencePending(fence));
  EXPECT_EQ(gpu::g_perf_waits.load(), waits + 1);
  rec().WaitFence(fence);  // complete already: not counted
  rec().WaitFence(0);
  EXPECT_EQ(gpu::g_perf_waits.load(), waits + 1);
}

TEST_F(Batches, BusyWhileAHeldBatchUsesTheResource) {
  Start();
  const uint32_t tex = Resource(0x80100000), other = Resource(0x80200000);
  gpu::State s;
  s.textures[2] = tex;
  journal_->HoldNext("Draw");
  rec().Draw(s, 4, 0, 3, nullptr);
  rec().Submit();
  ASSERT_TRUE(journal_->WaitHeld());
  EXPECT_TRUE(rec().Busy(tex));
  EXPECT_FALSE(rec().Busy(other));
  rec().WaitResource(other);  // never used: returns at once
  journal_->Release();
  rec().WaitResource(tex);
  EXPECT_FALSE(rec().Busy(tex));
}

TEST_F(Batches, ReadBackOncePerDrawnSurface) {
  Start();
  gpu::State s;
  s.render_target = {Resource(0x00100000), 0x00100000};  // a physical data word
  rec().Sync(0x80100000, 0);                             // nothing drawn yet
  EXPECT_EQ(rec().current().number, 1u);
  EXPECT_TRUE(rec().current().commands.empty());
  rec().Draw(s, 4, 0, 3, nullptr);
  EXPECT_TRUE(rec().GpuWritten(0x80100000));
  rec().Sync(0x80100000, 123);
  rec().Sync(0x80100000, 123);
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(journal_->Count("Sync"), 1u);
  EXPECT_EQ(calls.back().name, "Sync");
  EXPECT_EQ(calls.back().a, 0x80100000u);
  EXPECT_EQ(calls.back().b, 0u);
}

// The game reads depth values through a lock: a depth buffer that a draw or
// a depth clear wrote is read back like a colour target; a colour-only
// clear leaves it alone.
TEST_F(Batches, ReadBackOfADrawnOrClearedDepthBuffer) {
  Start();
  gpu::State s;
  s.render_target = {Resource(0x00100000), 0x00100000};
  s.depth_surface = {Resource(0x00200000), 0x00200000};
  rec().Clear(s, 0, nullptr, 0xF0, 0, 1.0f, 0);
  EXPECT_FALSE(rec().GpuWritten(0x80200000));
  rec().Clear(s, 0, nullptr, 0x01, 0, 1.0f, 0);
  EXPECT_TRUE(rec().GpuWritten(0x80200000));
  rec().Sync(0x80200000, 0);
  EXPECT_FALSE(rec().GpuWritten(0x80200000));
  rec().Draw(s, 4, 0, 3, nullptr);
  EXPECT_TRUE(rec().GpuWritten(0x80200000));
  rec().Sync(0x80200000, 0);
  Drain();
  EXPECT_EQ(journal_->Count("Sync"), 2u);
  EXPECT_EQ(journal_->Calls().back().a, 0x80200000u);
}

TEST_F(Batches, LateLockDeliversOrReadsBack) {
  Start();
  rec().SyncLate(0x80500000);  // no finished copy: a read-back, then a new copy
  Drain();
  EXPECT_EQ(journal_->Names(), (std::vector<std::string>{"DeliverLate", "Sync", "RecordLate"}));
  journal_->deliver_late = true;
  rec().SyncLate(0x80500000);
  Drain();
  EXPECT_EQ(journal_->Count("Sync"), 1u);
  EXPECT_EQ(journal_->Count("RecordLate"), 2u);
}

TEST_F(Batches, ReportsFlushAndUnknownKindsReplayInOrder) {
  Start();
  rec().ClearReport();
  rec().GetReport(0x1234);
  gpu::recorder::Cmd bogus;
  bogus.kind = static_cast<gpu::recorder::CmdKind>(11);
  const_cast<gpu::recorder::Batch&>(rec().current()).commands.push_back(bogus);
  rec().Flush();
  EXPECT_EQ(journal_->Names(), (std::vector<std::string>{"ClearReport", "GetReport", "Flush"}));
}

TEST_F(Batches, StoppingDrainsTheQueue) {
  Start();
  gpu::State s;
  for (int i = 0; i < 5; ++i) {
    rec().Draw(s, 4, 0, 3, nullptr);
    rec().Submit();
  }
  recorder_.reset();
  EXPECT_EQ(journal_->Count("Draw"), 5u);
  EXPECT_TRUE(journal_->destroyed());
}

// A render thread stuck past the grace period keeps what it uses: the
// destructor returns, the wrapped renderer lives on, the thread finishes the
// queue once it is free and only then lets the renderer go.
TEST_F(Batches, DestroyingWhileTheRenderThreadIsStuckLeavesItsStateAlive) {
  Start();
  gpu::State s;
  journal_->HoldNext("Draw");
  for (int i = 0; i < 3; ++i) {
    rec().Draw(s, 4, 0, 3, nullptr);
    rec().Submit();
  }
  ASSERT_TRUE(journal_->WaitHeld());
  const auto t0 = Clock::now();
  recorder_.reset();
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, 500ms);
  EXPECT_LT(took, 10s);
  EXPECT_FALSE(journal_->destroyed());
  journal_->Release();
  ASSERT_TRUE(journal_->WaitFor("Draw", 3));
  for (int i = 0; i < 500 && !journal_->destroyed(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(journal_->destroyed());
}

}  // namespace
}  // namespace rectest
