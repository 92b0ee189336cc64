// What the kernel tests share: guest routines registered at code addresses of
// their own, and waiting for something another thread does.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/harness/guest_test.h"

namespace kerneltest {

// Registers `fn` as a guest routine and returns its guest address; each call
// takes the next free slot of the code range.
inline uint32_t Routine(X86Function fn) {
  static uint32_t s_next = X86CodeBase + 0x100;
  const uint32_t address = s_next;
  s_next += 0x10;
  harness::EnsureGuestSpace();
  cpu::RegisterFunction(address, fn);
  dispatch::Init();
  return address;
}

// Polls `done` for up to `limit`; whether it became true.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// 100 ns units for a relative console time-out of `ms` milliseconds.
constexpr int64_t RelativeMs(int64_t ms) {
  return -ms * 10000;
}

// A fixture for export tests: 4 KB of zeroed guest memory at base_, with an
// output word at out_.
class ExportTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    base_ = Scratch();
    guest::Fill(base_, 0, 0x1000);
    out_ = base_ + 0x800;
  }
  uint32_t base_ = 0, out_ = 0;
};

// Guest threads still running when a test binary exits would call into
// tables the exit is tearing down: the binary waits for them first.
class GuestThreadsEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_TRUE(Eventually([] { return kernel::Threads().empty(); }))
        << kernel::Threads().size() << " guest threads still run at exit";
  }
};
inline ::testing::Environment* const g_guest_threads_end =
    ::testing::AddGlobalTestEnvironment(new GuestThreadsEnd);

// The handler registered for a kernel export.
inline X86Function Export(uint32_t ordinal) {
  return kernel::g_exports[ordinal].handler;
}

// Runs `body` on a new, started guest thread.
inline std::deque<std::function<void()>>& SpawnedBodies() {
  static std::deque<std::function<void()>> s_bodies;  // never shrinks: stable elements
  return s_bodies;
}
inline std::mutex& SpawnedLock() {
  static std::mutex s_lock;
  return s_lock;
}
inline void SpawnedRoutine(X86Context& ctx, uint8_t*) {
  std::function<void()>* body;
  {
    std::lock_guard<std::mutex> lock(SpawnedLock());
    body = &SpawnedBodies()[guest::Arg(ctx, 0)];
  }
  (*body)();
  guest::Return(ctx, 4);
}
inline std::shared_ptr<kernel::Thread> Spawn(std::function<void()> body) {
  static const uint32_t s_routine = Routine(SpawnedRoutine);
  uint32_t index;
  {
    std::lock_guard<std::mutex> lock(SpawnedLock());
    SpawnedBodies().push_back(std::move(body));
    index = static_cast<uint32_t>(SpawnedBodies().size() - 1);
  }
  auto thread = kernel::CreateThread(0, 0, 0, s_routine, index, false);
  EXPECT_TRUE(kernel::StartThread(thread));
  return thread;
}
// Waits (at most 10 s) for the thread's end.
inline void Join(const std::shared_ptr<kernel::Thread>& thread) {
  ASSERT_EQ(kernel::Wait({thread}, false, RelativeMs(10000), false), 0u);
}

}  // namespace kerneltest
