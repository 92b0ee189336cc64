// The vertical blank: its pace, its event and the game's callback.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/gpu-frame/frame_fixture.h"

namespace frametest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace d3d::frame_fields;

constexpr uint32_t kCallback = 0x00020000;  // where the test's callback lives in the image

// Callback appends while the test body sleeps or polls, so both sides take this lock to touch
// g_seen.
std::mutex g_seen_mutex;
// Each entry is one record as the callback saw it: the blank count, the swap count, and 1 when the
// swap count changed since the previous blank.
std::vector<std::array<uint32_t, 3>> g_seen;

void Callback(X86Context& ctx, uint8_t*) {
  const uint32_t record = guest::Arg(ctx, 0);
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  g_seen.push_back({guest::Read32(record), guest::Read32(record + 4), guest::Read32(record + 8)});
  guest::Return(ctx);
}

uint32_t Ticks() {
  return guest::Read32(kVerticalBlankCount);
}

using VerticalBlank = FrameTest;

// Never faster than 60 Hz (a lower bound only: a busy machine may be slower).
TEST_F(VerticalBlank, CountsAtSixtyHertzWithoutACallback) {
  CreateDevice();
  while (Ticks() == 0) std::this_thread::sleep_for(1ms);
  const uint32_t first = Ticks();
  const auto t0 = Clock::now();
  while (Ticks() < first + 12 && Clock::now() - t0 < 10s) std::this_thread::sleep_for(1ms);
  const auto took = Clock::now() - t0;
  ASSERT_GE(Ticks(), first + 12);
  // The first reading may fall just before a count, so 12 counts span only 11 whole periods for
  // certain: 11 * 16.5 ms = 181.5 ms, with 16.5 a little under the 16.67 ms of 60 Hz.
  EXPECT_GE(took, 11 * 16'500us);
}

TEST_F(VerticalBlank, WakesAGuestThreadWaitingOnItsEvent) {
  CreateDevice();
  std::atomic<int> wakes{0};
  std::atomic<bool> done{false};
  ASSERT_TRUE(kernel::StartHostThread("waiter", [&](X86Context&) {
    const auto event = kernel::FromPointer(kVerticalBlankEvent);
    for (int i = 0; i < 5; ++i) {
      // Past the 1 ms pulse, then wait for the next one.
      std::this_thread::sleep_for(4ms);
      if (kernel::Wait({event}, false, -20'000'000, false) == 0) ++wakes;
    }
    // Set after the loop, so a test body that sees it true also reads the final number of wakes.
    done = true;
  }));
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(done);
  EXPECT_EQ(wakes, 5);
}

TEST_F(VerticalBlank, PassesCountSwapsAndWhetherTheyChanged) {
  RegisterGuest(kCallback, &Callback);
  CreateDevice();
  guest::Write32(kVerticalBlankCallback, kCallback);
  std::this_thread::sleep_for(20ms);
  guest::Write32(d3d::guest_data::kSwapCount, 5);
  const auto t0 = Clock::now();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_seen_mutex);
      if (g_seen.size() >= 6 || Clock::now() - t0 > 10s) break;
    }
    std::this_thread::sleep_for(5ms);
  }
  guest::Write32(kVerticalBlankCallback, 0);
  // Held to the end of the test, so a callback still running cannot grow the vector while it is
  // indexed.
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  ASSERT_GE(g_seen.size(), 6u);
  // The search stops at the last element even without a match, so at + 1 has to be checked before
  // it is used as an index.
  size_t at = 0;
  while (at + 1 < g_seen.size() && g_seen[at][1] != 5) ++at;
  ASSERT_LT(at + 1, g_seen.size());
  EXPECT_EQ(g_seen[at][2], 1u);  // the swap count moved from 0 to 5
  EXPECT_EQ(g_seen[at + 1][0], g_seen[at][0] + 1);
  EXPECT_EQ(g_seen[at + 1][1], 5u);
  EXPECT_EQ(g_seen[at + 1][2], 0u);
}

}  // namespace
}  // namespace frametest
