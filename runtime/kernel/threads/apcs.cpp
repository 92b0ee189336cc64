// User APCs: queued to a thread, run by that thread when it next waits or
// delays alertably, with no lock held.
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

void QueueApc(Thread& thread, uint32_t routine, uint32_t context, uint32_t argument1,
              uint32_t argument2) {
  {
    std::lock_guard<std::mutex> lock(thread.mutex);
    thread.apcs.push_back(Apc{routine, context, argument1, argument2});
  }
  // Passing through the dispatch lock means a waiter is either still before
  // its look at the queue or already asleep, so the wake-up is never lost.
  { std::lock_guard<std::mutex> lock(DispatchLock()); }
  SignalChanged();
}

bool RunApcs(Thread& thread) {
  std::unique_lock<std::mutex> lock(thread.mutex);
  const bool any = !thread.apcs.empty();
  while (!thread.apcs.empty() && thread.ctx) {
    const Apc apc = thread.apcs.front();
    thread.apcs.pop_front();
    lock.unlock();
    const uint32_t args[3] = {apc.context, apc.argument1, apc.argument2};
    CallGuest(*thread.ctx, apc.routine, args, 3);
    lock.lock();
  }
  return any;
}

}  // namespace kernel
