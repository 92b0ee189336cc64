// Host threads: creation with a chosen stack reservation, names, the
// thread's own exit, yielding and precise sleeps on the monotonic clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// Host stacks of threads that run guest code: every guest call is a nested
// host call, so deep guest recursion needs a deep host stack. Only the pages
// touched are ever committed.
constexpr size_t kGuestHostStack = 0x4000000;
constexpr size_t kSmallHostStack = 0x100000;

// Starts `body` on a new detached host thread with a stack of `stack_size`
// bytes. False (and nothing started) when the host refuses the thread.
bool StartThread(size_t stack_size, std::function<void()> body);

// Names the calling thread for debuggers and the system's thread list; the
// host keeps at most 15 characters.
void SetThreadName(const char* name);

// Ends the calling thread now. The host unwinds its frames (destructors run)
// on the way out, so no frame in between may swallow that unwinding.
[[noreturn]] void ExitThread();

// Gives up the rest of the calling thread's time slice.
void YieldThread();

// The monotonic clock in nanoseconds.
int64_t MonotonicNs();
// Sleeps until the monotonic clock reaches `deadline_ns` (at once when past).
void SleepUntilNs(int64_t deadline_ns);

}  // namespace platform
