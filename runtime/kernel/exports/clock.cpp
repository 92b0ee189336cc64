// The clock thread: keeps KeTickCount, KeInterruptTime and KeSystemTime
// current every millisecond, without locks; guest readers rely only on the
// store order of the time records (high copy, low, high).
#include <chrono>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/platform/threads.h"

namespace kernel {

namespace {

constexpr uint32_t kKeInterruptTime = 120;
constexpr uint32_t kKeSystemTime = 154;

// Low goes at +0, high at +4 and the copy of high at +8. When low wraps from 0xFFFFFFFF to 0, a
// reader that takes high, low and then the copy sees two different high words if it paired the new
// low with the old high, and can try again.
void WriteTimeRecord(uint32_t address, int64_t value) {
  const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32);
  const uint32_t low = static_cast<uint32_t>(value);
  __atomic_store_n(guest::Word(address + 8), high, __ATOMIC_RELEASE);
  __atomic_store_n(guest::Word(address + 0), low, __ATOMIC_RELEASE);
  __atomic_store_n(guest::Word(address + 4), high, __ATOMIC_RELEASE);
}

void ClockLoop() {
  platform::SetThreadName("kernel clock");
  // The addresses are looked up once, so the data exports must be registered before this thread
  // starts; DataAddress gives 0 for one that is not.
  const uint32_t tick = DataAddress(156);
  const uint32_t interrupt_time = DataAddress(kKeInterruptTime);
  const uint32_t system_time = DataAddress(kKeSystemTime);
  const int64_t t0 = platform::MonotonicNs();
  for (;;) {
    const int64_t t = platform::MonotonicNs();
    // Whole milliseconds since the loop began, computed afresh so that a late pass loses no time;
    // the cast wraps to 0 after 2^32 ms, about 49.7 days.
    __atomic_store_n(guest::Word(tick), static_cast<uint32_t>((t - t0) / 1000000),
                     __ATOMIC_RELEASE);
    WriteTimeRecord(interrupt_time, InterruptTime());
    WriteTimeRecord(system_time, Now100ns());
    // Measured from the start of the pass, so the time spent writing does not lengthen the period.
    platform::SleepUntilNs(t + 1000000);
  }
}

}  // namespace

int64_t InterruptTime() {
  // The first call, from whichever thread, sets the zero point.
  static const auto s_start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              s_start)
             .count() /
         100;
}

bool StartClockThread() {
  if (platform::StartThread(platform::kSmallHostStack, ClockLoop)) return true;
  logx::Write(logx::kError, "kernel: the clock thread could not start");
  return false;
}

}  // namespace kernel
