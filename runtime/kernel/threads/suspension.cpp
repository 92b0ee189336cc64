// Cooperative suspension: another thread's request takes effect when the
// target next passes a suspension point; only the target ever blocks.
#include "runtime/kernel/threads/thread.h"

namespace kernel {

namespace {
void WaitWhileSuspended(Thread& thread) {
  std::unique_lock<std::mutex> lock(thread.mutex);
  thread.cond.wait(lock, [&] { return thread.suspend_count.load() <= 0; });
}
}  // namespace

int32_t Suspend(Thread& thread) {
  const int32_t previous = thread.suspend_count.fetch_add(1);
  if (&thread == Current()) WaitWhileSuspended(thread);
  return previous;
}

void Resume(Thread& thread) {
  std::lock_guard<std::mutex> lock(thread.mutex);
  if (thread.suspend_count.load() > 0) thread.suspend_count.fetch_sub(1);
  thread.cond.notify_all();
}

void SuspendPoint() {
  Thread* self = Current();
  if (self && self->suspend_count.load() > 0) WaitWhileSuspended(*self);
}

}  // namespace kernel
