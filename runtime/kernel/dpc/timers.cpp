// Armed timers sit in one heap by due time. Each timer's current arming has
// a sequence number; entries whose number is no longer current are stale and
// dropped when they reach the top, so cancelling and re-arming never search.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/kernel/dpc/dpc.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/platform/threads.h"

namespace kernel {

namespace {

struct TimerEntry {
  int64_t due;  // steady clock, ns
  uint64_t seq;
  std::shared_ptr<Object> timer;
  int32_t period;  // ms
  uint32_t dpc;
  std::weak_ptr<Thread> thread;
  uint32_t apc_routine;
  uint32_t apc_context;
};

struct LaterFirst {
  bool operator()(const TimerEntry& a, const TimerEntry& b) const { return a.due > b.due; }
};

// Never destroyed: the timer thread sleeps on them until the process ends.
std::mutex& g_timer_lock = *new std::mutex;
std::condition_variable& g_timer_cv = *new std::condition_variable;
auto& g_timers = *new std::vector<TimerEntry>;
auto& g_timer_seq = *new std::unordered_map<const Object*, uint64_t>;
uint64_t g_seq = 1;
bool g_timer_thread = false;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Push(TimerEntry entry) {
  g_timers.push_back(std::move(entry));
  std::push_heap(g_timers.begin(), g_timers.end(), LaterFirst{});
}

// Holds g_timer_lock.
void Expire(TimerEntry& entry) {
  {
    std::lock_guard<std::mutex> lock(DispatchLock());
    SetSignal(*entry.timer, 1);
  }
  SignalChanged();
  const int64_t now = Now100ns();
  const uint32_t low = static_cast<uint32_t>(now);
  const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32);
  if (entry.dpc) QueueDpc(entry.dpc, low, high);
  if (entry.apc_routine) {
    if (auto thread = entry.thread.lock())
      QueueApc(*thread, entry.apc_routine, entry.apc_context, low, high);
  }
  if (entry.period <= 0) {
    g_timer_seq.erase(entry.timer.get());
    return;
  }
  // From the previous due time, not from now: a periodic timer never drifts.
  entry.due += static_cast<int64_t>(entry.period) * 1000000;
  Push(std::move(entry));
}

}  // namespace

void SetTimer(std::shared_ptr<Object> timer, int64_t due_time, int32_t period, uint32_t dpc,
              std::shared_ptr<Thread> thread, uint32_t apc_routine, uint32_t apc_context) {
  {
    std::lock_guard<std::mutex> lock(g_timer_lock);
    if (!g_timer_thread) {
      g_timer_thread = platform::StartThread(platform::kSmallHostStack, [] {
        platform::SetThreadName("kernel timers");
        TimerLoop();
      });
      if (!g_timer_thread) logx::Write(logx::kError, "timers: the timer thread could not start");
    }
    {
      std::lock_guard<std::mutex> dispatch(DispatchLock());
      SetSignal(*timer, 0);
    }
    const uint64_t seq = g_seq++;
    g_timer_seq[timer.get()] = seq;
    const int64_t due = SteadyNs() + IntervalOf(due_time).count();
    Push(TimerEntry{due, seq, std::move(timer), period, dpc, thread, apc_routine, apc_context});
  }
  g_timer_cv.notify_all();
}

bool CancelTimer(Object& timer) {
  std::lock_guard<std::mutex> lock(g_timer_lock);
  return g_timer_seq.erase(&timer) != 0;
}

void TimerLoop() {
  std::unique_lock<std::mutex> lock(g_timer_lock);
  for (;;) {
    if (g_timers.empty()) {
      g_timer_cv.wait(lock);
      continue;
    }
    const int64_t due = g_timers.front().due;
    if (due > SteadyNs()) {
      g_timer_cv.wait_until(lock,
                            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
      continue;
    }
    std::pop_heap(g_timers.begin(), g_timers.end(), LaterFirst{});
    TimerEntry entry = std::move(g_timers.back());
    g_timers.pop_back();
    auto current = g_timer_seq.find(entry.timer.get());
    if (current == g_timer_seq.end() || current->second != entry.seq) continue;
    Expire(entry);
  }
}

}  // namespace kernel
