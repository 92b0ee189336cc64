// Events, waits and threads of the system library over the kernel's objects,
// with real guest threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/sync_objects.h"
#include "runtime/kernel/objects/handles.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Eventually;

// Drives guest events, waits and threads through stdcall calls and checks return values, the last
// error and the effects on a real guest thread. For the thread tests, the test stores an event
// handle in a global, then starts a thread on a routine that reads it, publishes its parameter,
// waits and counts a successful wake. The test follows progress by polling those globals or by
// waiting on the thread handle. The event handle must be stored before the thread is created, and
// the globals are reset before each test.
constexpr uint32_t kTimedOut = 0x102;
constexpr uint32_t kForever = 0xFFFFFFFF;

// Guest threads and the test thread share these, hence atomics; they are globals because the
// thread routine receives only a guest context.
std::atomic<uint32_t> g_event{0};
std::atomic<uint32_t> g_woken{0};
std::atomic<uint32_t> g_parameter{0};

// A guest thread routine: waits once for the event, counts and ends.
void WaitOnce(X86Context& ctx, uint8_t*) {
  // Published before the wait, so the test can see that the thread has started while it is still
  // blocked.
  g_parameter = guest::Arg(ctx, 0);
  // Arguments go on the stack last to first, then the return address, so the callee finds the
  // handle as argument 0 and the timeout as argument 1.
  guest::Push(ctx, kForever);
  guest::Push(ctx, g_event.load());
  guest::Push(ctx, guest::kReturnMarker);
  sub_000DF80F(ctx, nullptr);
  // Only a satisfied wait returns 0; a failed one leaves the count alone.
  if (ctx.eax == 0) g_woken.fetch_add(1);
  guest::Return(ctx, 4);
}

class SyncObjectsTest : public kerneltest::ExportTest {
 protected:
  void SetUp() override {
    kerneltest::ExportTest::SetUp();
    g_event = 0;
    g_woken = 0;
    g_parameter = 0;
  }
  uint32_t Event(bool manual, bool set, uint32_t name = 0) {
    return CallStdcall(sub_000DF6BA, {0, manual ? 1u : 0u, set ? 1u : 0u, name});
  }
  uint32_t Wait(uint32_t handle, uint32_t ms) { return CallStdcall(sub_000DF80F, {handle, ms}); }
  uint32_t Pulse(uint32_t handle) { return CallStdcall(sub_000DF759, {handle}); }
  uint32_t LastError() { return CallStdcall(sub_000DF2A4); }
};

TEST_F(SyncObjectsTest, APulseWithoutAWaiterIsLost) {
  const uint32_t auto_reset = Event(false, false);
  ASSERT_NE(auto_reset, 0u);
  // The pulse itself succeeds, yet the event stays unset, so the zero-length wait that follows
  // times out.
  EXPECT_EQ(Pulse(auto_reset), 1u);
  EXPECT_EQ(Wait(auto_reset, 0), kTimedOut);

  // A manual event set at creation stays set; an auto-reset one lets one
  // wait through.
  const uint32_t manual = Event(true, true);
  EXPECT_EQ(Wait(manual, 0), 0u);
  EXPECT_EQ(Wait(manual, 0), 0u);
  const uint32_t once = Event(false, true);
  EXPECT_EQ(Wait(once, 0), 0u);
  EXPECT_EQ(Wait(once, 0), kTimedOut);
}

TEST_F(SyncObjectsTest, AWaitTimesOutNoSoonerThanAsked) {
  const uint32_t event = Event(false, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Wait(event, 60), kTimedOut);
  const double ms = kerneltest::MsSince(start);
  // One millisecond of slack below the requested 60 absorbs clock rounding; the wide upper bound
  // tolerates a busy machine.
  EXPECT_GE(ms, 59.0);
  EXPECT_LT(ms, 5000.0);
}

TEST_F(SyncObjectsTest, FailuresSetTheLastError) {
  // Each call signals a bad handle with its own value: 0xFFFFFFFF for the wait, 0 for the pulse
  // and for setting a priority, 0x7FFFFFFF for reading one.
  EXPECT_EQ(Wait(0x7777, 0), 0xFFFFFFFFu);
  EXPECT_EQ(LastError(), xapi::kErrorInvalidHandle);
  EXPECT_EQ(Pulse(0x7777), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorInvalidHandle);
  EXPECT_EQ(CallStdcall(sub_000DF867, {0x7777, 1}), 0u);
  EXPECT_EQ(CallStdcall(sub_000DF8B9, {0x7777}), 0x7FFFFFFFu);
}

TEST_F(SyncObjectsTest, NamedEventsAreSharedAndReportedAsExisting) {
  WriteString(base_ + 0x100, "SoundService");
  const uint32_t first = Event(false, false, base_ + 0x100);
  EXPECT_EQ(LastError(), 0u);
  // Opening an existing name still yields a usable handle; only the last error tells it apart from
  // a fresh creation.
  const uint32_t second = Event(false, false, base_ + 0x100);
  EXPECT_EQ(LastError(), xapi::kErrorAlreadyExists);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(CallStdcall(sub_000DF759, {first}), 1u);
  // Names are the process's: this one goes with its last handle.
  kernel::CloseHandle(first);
  // Both handles must be closed, or the name would survive and a repeated run in the same process
  // would find its first creation already existing.
  kernel::CloseHandle(second);
}

TEST_F(SyncObjectsTest, AThreadRunsItsRoutineWithItsParameterAndKeepsItsPriority) {
  g_event = Event(false, false);
  const uint32_t routine = kerneltest::Routine(WaitOnce);
  const uint32_t id_out = out_;
  const uint32_t thread = CallStdcall(sub_000DFA92, {0, 0, routine, 0x14A37C, 0, id_out});
  ASSERT_NE(thread, 0u);
  EXPECT_GE(guest::Read32(id_out), 0x10u);
  EXPECT_EQ(CallStdcall(sub_000DF867, {thread, 1}), 1u);
  EXPECT_EQ(CallStdcall(sub_000DF8B9, {thread}), 1u);
  EXPECT_TRUE(Eventually([] { return g_parameter.load() == 0x14A37C; }));
  // Pulses reach the thread only once it waits; it wakes exactly once.
  EXPECT_TRUE(Eventually([&] {
    // The parameter is published before the wait begins, so a single pulse could come too early
    // and be lost; it is repeated until the wake is counted.
    CallStdcall(sub_000DF759, {g_event.load()});
    return g_woken.load() == 1;
  }));
  // The thread handle is signalled once the routine has ended, so the count read next is final.
  EXPECT_EQ(Wait(thread, 5000), 0u);
  EXPECT_EQ(g_woken.load(), 1u);
}

TEST_F(SyncObjectsTest, ASuspendedThreadWaitsForItsResume) {
  // The event is already set, so nothing but the suspension can keep the thread from finishing.
  g_event = Event(true, true);
  const uint32_t routine = kerneltest::Routine(WaitOnce);
  // The 4 in the fifth argument creates the thread suspended; the other thread test passes 0 there
  // and its thread runs at once.
  const uint32_t thread = CallStdcall(sub_000DFA92, {0, 0x4000, routine, 5, 4, 0});
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(Wait(thread, 100), kTimedOut);
  EXPECT_EQ(g_woken.load(), 0u);
  CallStdcall(kerneltest::Export(224), {thread, 0});  // NtResumeThread
  EXPECT_EQ(Wait(thread, 5000), 0u);
  EXPECT_EQ(g_woken.load(), 1u);
}

}  // namespace
