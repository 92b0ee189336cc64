// Guest threads: ids, guest blocks, stacks and TLS, start routines,
// suspension, APCs, exit codes and ends that waiters see.
#include "runtime/kernel/threads/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/harness/fresh_process.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Eventually;
using kerneltest::Routine;

// What the last start routine saw.
std::atomic<uint32_t> g_entry_esp{0}, g_fs_thread{0}, g_fs_id{0}, g_arg0{0}, g_arg1{0};
std::atomic<int> g_runs{0};

void RecordingStart(X86Context& ctx, uint8_t*) {
  // On entry the stack holds the return address and one argument.
  g_entry_esp = ctx.esp + 8;
  g_fs_thread = guest::Read32(ctx.fs + 0x28);
  g_fs_id = guest::Read32(g_fs_thread + 0x12C);
  g_arg0 = guest::Arg(ctx, 0);
  ++g_runs;
  ctx.eax = 0x1234;
  guest::Return(ctx, 4);
}

void SystemRoutine(X86Context& ctx, uint8_t*) {
  g_arg0 = guest::Arg(ctx, 0);
  g_arg1 = guest::Arg(ctx, 1);
  ++g_runs;
  ctx.eax = 7;
  guest::Return(ctx, 8);
}

void ExitingStart(X86Context& ctx, uint8_t*) {
  ++g_runs;
  kernel::ExitThread(guest::Arg(ctx, 0));
}

// The APC and suspension tests' state, defined with them below.
void ResetLoopAndApcState();

uint32_t WaitForEnd(const std::shared_ptr<kernel::Thread>& thread) {
  return kernel::Wait({thread}, false, kerneltest::RelativeMs(5000), false);
}

class ThreadsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (auto* value : {&g_entry_esp, &g_fs_thread, &g_fs_id, &g_arg0, &g_arg1}) *value = 0;
    g_runs = 0;
    ResetLoopAndApcState();
  }
};

TEST_F(ThreadsTest, FirstThreadHasId0x10AndTheBlocksItsCodeExpects) {
  // The ids count from the process's start.
  harness::InFreshProcess([] {
    const uint32_t start = Routine(RecordingStart);
    auto thread = kernel::CreateThread(0x4000, 0, 0, start, 0xC0FFEE, false);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->id, 0x10u);
    EXPECT_EQ(thread->stack_size, 0x10000u);
    EXPECT_EQ(thread->tls, thread->stack_top);
    const uint32_t kpcr = thread->kpcr, kthread = thread->kthread, top = thread->stack_top;
    EXPECT_EQ(guest::Read32(kpcr + 0x00), 0xFFFFFFFFu);
    EXPECT_EQ(guest::Read32(kpcr + 0x04), top);
    EXPECT_EQ(guest::Read32(kpcr + 0x08), top - 0x10000);
    EXPECT_EQ(guest::Read32(kpcr + 0x18), kpcr);
    EXPECT_EQ(guest::Read32(kpcr + 0x1C), kpcr);
    EXPECT_EQ(guest::Read32(kpcr + 0x20), kpcr + 0x28);
    EXPECT_EQ(guest::Read8(kpcr + 0x24), 0u);
    EXPECT_EQ(guest::Read32(kpcr + 0x28), kthread);
    EXPECT_EQ(guest::Read8(kthread + 0x00), 6u);
    EXPECT_EQ(guest::Read8(kthread + 0x02), 0x80u);
    EXPECT_EQ(guest::Read32(kthread + 0x1C), top);
    EXPECT_EQ(guest::Read32(kthread + 0x20), top - 0x10000);
    EXPECT_EQ(guest::Read32(kthread + 0x28), thread->tls);
    EXPECT_EQ(kernel::FromPointer(kthread), thread);

    ASSERT_TRUE(kernel::StartThread(thread));
    EXPECT_EQ(WaitForEnd(thread), 0u);
    EXPECT_EQ(g_entry_esp.load(), top - 16);
    EXPECT_EQ(g_fs_thread.load(), kthread);
    EXPECT_EQ(g_fs_id.load(), 0x10u);
    EXPECT_EQ(g_arg0.load(), 0xC0FFEEu);
    EXPECT_EQ(thread->exit_code, 0x1234u);
    EXPECT_EQ(thread->state, 1);
    EXPECT_EQ(guest::Read32(kthread + 4), 1u);  // mirrored into the guest header
    EXPECT_TRUE(Eventually([] { return kernel::Threads().empty(); }));

    // The next thread of either kind takes the next id.
    auto next = kernel::CreateThread(0, 0, 0, start, 0, false);
    EXPECT_EQ(next->id, 0x14u);
  });
}

TEST_F(ThreadsTest, LargeStacksAndTlsAreLaidOutBelowTheTop) {
  auto thread = kernel::CreateThread(0x30000, 6, 0, Routine(RecordingStart), 0, false);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->stack_size, 0x30000u);
  EXPECT_EQ(thread->tls, thread->stack_top - 8);
  EXPECT_EQ(guest::Read32(thread->kpcr + 0x08), thread->stack_top - 0x30000);
  ASSERT_TRUE(kernel::StartThread(thread));
  ASSERT_EQ(WaitForEnd(thread), 0u);
  EXPECT_EQ(g_entry_esp.load(), ((thread->stack_top - 8) & ~15u) - 16);
}

TEST_F(ThreadsTest, ImpossibleStackIsRefusedWithoutTouchingGuestMemory) {
  EXPECT_EQ(kernel::CreateThread(0xFFFFF000, 0, 0, Routine(RecordingStart), 0, false), nullptr);
  EXPECT_NE(harness::LogText().find("no guest memory for thread"), std::string::npos);
}

TEST_F(ThreadsTest, SystemRoutineIsCalledWithStartRoutineAndContext) {
  auto thread = kernel::CreateThread(0, 0, Routine(SystemRoutine), 0x11111, 0x22222, false);
  ASSERT_TRUE(kernel::StartThread(thread));
  ASSERT_EQ(WaitForEnd(thread), 0u);
  EXPECT_EQ(g_arg0.load(), 0x11111u);
  EXPECT_EQ(g_arg1.load(), 0x22222u);
  EXPECT_EQ(thread->exit_code, 7u);
}

TEST_F(ThreadsTest, SuspendedThreadWaitsForItsCountToReachZero) {
  auto thread = kernel::CreateThread(0, 0, 0, Routine(RecordingStart), 0, true);
  EXPECT_EQ(thread->suspend_count.load(), 1);
  ASSERT_TRUE(kernel::StartThread(thread));
  EXPECT_EQ(kernel::Suspend(*thread), 1);  // another thread: returns at once
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  kernel::Resume(*thread);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(g_runs.load(), 0);
  kernel::Resume(*thread);
  ASSERT_EQ(WaitForEnd(thread), 0u);
  EXPECT_EQ(g_runs.load(), 1);
  kernel::Resume(*thread);  // never below zero
  EXPECT_EQ(thread->suspend_count.load(), 0);
}

TEST_F(ThreadsTest, ExitThreadEndsTheThreadWithItsCode) {
  auto thread = kernel::CreateThread(0, 0, 0, Routine(ExitingStart), 0xDEAD, false);
  ASSERT_TRUE(kernel::StartThread(thread));
  ASSERT_EQ(WaitForEnd(thread), 0u);
  EXPECT_EQ(thread->exit_code, 0xDEADu);
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_TRUE(Eventually([] { return kernel::Threads().empty(); }));
  // Waiting on the thread block of an ended thread returns at once.
  EXPECT_EQ(kernel::Wait({kernel::FromPointer(thread->kthread)}, false, 0, false), 0u);
}

// The APC test: the thread first waits non-alertably (APCs stay queued),
// then alertably, which runs them all in order and answers 0xC0.
std::atomic<uint32_t> g_apc_log{0};
std::atomic<uint32_t> g_first_wait{0}, g_second_wait{0};
std::shared_ptr<kernel::Object> g_gate;

void ApcRoutine(X86Context& ctx, uint8_t*) {
  g_apc_log = g_apc_log * 16 + guest::Arg(ctx, 0) + guest::Arg(ctx, 1) + guest::Arg(ctx, 2);
  guest::Return(ctx, 12);
}

void ApcWaiter(X86Context& ctx, uint8_t*) {
  g_first_wait = kernel::Wait({g_gate}, false, kernel::kNoTimeout, false);
  g_second_wait = kernel::Wait({g_gate}, false, kernel::kNoTimeout, true);
  guest::Return(ctx, 4);
}

TEST_F(ThreadsTest, ApcsRunOnlyInAnAlertableWaitInQueueOrder) {
  g_gate = std::make_shared<kernel::Object>(kernel::kEvent);
  auto thread = kernel::CreateThread(0, 0, 0, Routine(ApcWaiter), 0, false);
  const uint32_t apc = Routine(ApcRoutine);
  ASSERT_TRUE(kernel::StartThread(thread));
  kernel::QueueApc(*thread, apc, 1, 0, 0);
  kernel::QueueApc(*thread, apc, 2, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(g_apc_log.load(), 0u);  // not alertable: still queued
  kernel::SetEvent(*g_gate);        // auto-reset: lets the first wait through
  ASSERT_EQ(WaitForEnd(thread), 0u);
  EXPECT_EQ(g_first_wait.load(), 0u);
  EXPECT_EQ(g_second_wait.load(), kernel::kStatusUserApc);
  EXPECT_EQ(g_apc_log.load(), 0x12u);
}

// Suspending another thread takes effect at its next wait.
std::atomic<int> g_loops{0};
std::atomic<bool> g_stop{false};

void Looper(X86Context& ctx, uint8_t*) {
  while (!g_stop) {
    kernel::Wait({}, false, kerneltest::RelativeMs(1), false);
    ++g_loops;
  }
  guest::Return(ctx, 4);
}

TEST_F(ThreadsTest, SuspensionStopsTheTargetAtItsNextWait) {
  auto thread = kernel::CreateThread(0, 0, 0, Routine(Looper), 0, false);
  ASSERT_TRUE(kernel::StartThread(thread));
  ASSERT_TRUE(Eventually([] { return g_loops > 2; }));
  EXPECT_EQ(kernel::Suspend(*thread), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int stopped_at = g_loops;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(g_loops.load(), stopped_at);
  kernel::Resume(*thread);
  EXPECT_TRUE(Eventually([&] { return g_loops > stopped_at; }));
  g_stop = true;
  EXPECT_EQ(WaitForEnd(thread), 0u);
}

void ResetLoopAndApcState() {
  g_apc_log = 0;
  g_first_wait = 0;
  g_second_wait = 0;
  g_gate.reset();
  g_loops = 0;
  g_stop = false;
}

TEST_F(ThreadsTest, HostThreadCarriesAContextButIsNotAGuestThread) {
  // The id is the first of the process's counter.
  harness::InFreshProcess([] {
    std::atomic<uint32_t> fs_thread{0}, id{0};
    std::atomic<bool> done{false};
    ASSERT_TRUE(kernel::StartHostThread("helper", [&](X86Context& ctx) {
      fs_thread = guest::Read32(ctx.fs + 0x28);
      id = kernel::Current()->id;
      EXPECT_EQ(&kernel::CurrentContext(), &ctx);
      EXPECT_EQ(kernel::FromHandle(kernel::kCurrentThreadHandle).get(), kernel::Current());
      done = true;
    }));
    ASSERT_TRUE(Eventually([&] { return done.load(); }));
    EXPECT_EQ(id.load(), 0x10u);
    EXPECT_NE(fs_thread.load(), 0u);
    EXPECT_TRUE(kernel::Threads().empty());
  });
}

}  // namespace

// Only Linux lets a process limit its own address space.
#if !defined(_WIN32)
#include <sys/resource.h>

#include <fstream>

namespace {

// The host refuses the thread when no address space is left for its stack.
TEST_F(ThreadsTest, ThreadTheHostRefusesIsUndoneAndReported) {
  // Stacks of ended threads are kept by the host for reuse; only a fresh
  // process needs new address space for the thread.
  harness::InFreshProcess([] {
    auto thread = kernel::CreateThread(0, 0, 0, Routine(RecordingStart), 0, false);
    ASSERT_NE(thread, nullptr);
    harness::LogText();  // opens what the failure path writes to before the limit
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit saved;
    getrlimit(RLIMIT_AS, &saved);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(pages) * 4096 + 16 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool started = kernel::StartThread(thread);
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_FALSE(started);
    EXPECT_TRUE(kernel::Threads().empty());
    EXPECT_EQ(thread->state, 1);  // nobody waits for it forever
    EXPECT_EQ(thread->exit_code, kernel::kStatusInsufficientResources);
    EXPECT_NE(harness::LogText().find("the host could not start thread 10"), std::string::npos);
    EXPECT_EQ(g_runs.load(), 0);
  });
}

}  // namespace
#endif
