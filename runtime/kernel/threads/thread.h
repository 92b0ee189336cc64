// Guest threads: each runs on a host thread of its own, with its own guest
// context, guest stack, thread-local storage, processor control block (KPCR)
// and thread block (KTHREAD) laid out as the console kernel lays them out.
// Host threads that run runtime code calling guest code get the same.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/cpu/context.h"
#include "runtime/kernel/objects/object.h"

namespace kernel {

// The guest blocks' layout.
constexpr uint32_t kKpcrSize = 1024;
constexpr uint32_t kKthreadSize = 512;
constexpr uint32_t kKpcrStackBase = 0x04;
constexpr uint32_t kKpcrStackLimit = 0x08;
constexpr uint32_t kKpcrSelf = 0x18;
constexpr uint32_t kKpcrPrcbSelf = 0x1C;
constexpr uint32_t kKpcrPrcb = 0x20;
constexpr uint32_t kKpcrIrql = 0x24;
constexpr uint32_t kKpcrCurrentThread = 0x28;
constexpr uint32_t kKthreadStackBase = 0x1C;
constexpr uint32_t kKthreadStackLimit = 0x20;
constexpr uint32_t kKthreadTls = 0x28;
constexpr uint32_t kKthreadId = 0x12C;
constexpr uint32_t kMinimumStack = 0x10000;
constexpr uint32_t kFirstThreadId = 0x10;

struct Apc {
  uint32_t routine, context, argument1, argument2;
};

class Thread : public Object {
 public:
  Thread() : Object(kThreadObject) {}

  uint32_t id = 0;
  uint32_t kpcr = 0;
  uint32_t kthread = 0;  // also the thread's identity as a mutant owner
  uint32_t stack_top = 0;
  uint32_t stack_size = 0;
  uint32_t tls = 0;
  uint32_t exit_code = 0;
  int32_t priority = 0;  // stored and reported only; the host schedules alone
  std::atomic<int32_t> suspend_count{0};
  std::mutex mutex;  // guards suspension waits and the APC queue
  std::deque<Apc> apcs;
  std::condition_variable cond;  // signalled on resume
  X86Context* ctx = nullptr;     // lives on the thread's host stack while it runs
  // Mutants this thread acquired; any it still owns when it ends are
  // abandoned. Guarded by the dispatch lock.
  std::vector<std::weak_ptr<Object>> owned;
};

struct StartInfo {
  uint32_t system_routine = 0;
  uint32_t start_routine = 0;
  uint32_t start_context = 0;
};

// A guest thread that has not started. Empty (with an error line) when its
// guest stack or blocks could not be allocated.
std::shared_ptr<Thread> CreateThread(uint32_t stack_size, uint32_t tls_size,
                                     uint32_t system_routine, uint32_t start_routine,
                                     uint32_t start_context, bool suspended);
// Starts it on a new host thread. False (with an error line) when the host
// refused the thread; the thread is then ended and out of every list.
bool StartThread(std::shared_ptr<Thread> thread);
// Runs `body` on a new host thread that carries a guest context of its own.
// False when the thread could not be made.
bool StartHostThread(const char* name, std::function<void(X86Context&)> body);
// Ends the calling thread with `code`; never returns.
[[noreturn]] void ExitThread(uint32_t code);

Thread* Current();
std::shared_ptr<Thread> CurrentRef();
// Only on threads that have a thread object.
X86Context& CurrentContext();
// Running guest threads (host threads not included).
std::vector<std::shared_ptr<Thread>> Threads();

// Cooperative suspension: a thread stops at its next suspension point (its
// start, the beginning and end of every wait, delays and yields).
int32_t Suspend(Thread& thread);
void Resume(Thread& thread);
void SuspendPoint();

void QueueApc(Thread& thread, uint32_t routine, uint32_t context, uint32_t argument1,
              uint32_t argument2);
// Runs the calling thread's queued APCs; whether there were any.
bool RunApcs(Thread& thread);

// Makes the calling host thread (one that has no thread object, such as a
// test's main thread) carry `thread` from now on; empty to drop it.
void SetCurrent(std::shared_ptr<Thread> thread);

}  // namespace kernel
