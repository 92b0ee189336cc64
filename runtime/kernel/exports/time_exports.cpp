// Clocks, delays and stalls.
#include <algorithm>
#include <chrono>

#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/status.h"
#include "runtime/platform/threads.h"

namespace kernel {

namespace {

// Ticks per second. The counter and the frequency export both use it, so guest code that divides
// one by the other gets real seconds.
constexpr uint64_t kPerformanceHz = 3375000;
// Delays sleep in slices so alertable ones notice APCs.
constexpr int64_t kDelaySliceNs = 2000000;

// Puts a steady_clock time on a plain nanosecond scale. The delay code compares the result with
// platform::MonotonicNs(), so the two must count from the same epoch.
int64_t SteadyNs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

// Counts from the first call, when s_start is set. For 1.5 s elapsed, the whole second gives
// 3375000 ticks and the remaining 500000000 ns give 1687500, together 5062500.
uint64_t kimpl_KeQueryPerformanceCounter() {
  static const auto s_start = std::chrono::steady_clock::now();
  const uint64_t d = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now() - s_start)
                                               .count());
  // Split so that no product overflows.
  return (d / 1000000000) * kPerformanceHz + ((d % 1000000000) * kPerformanceHz) / 1000000000;
}

uint32_t kimpl_KeDelayExecutionThread(bool alertable, int64_t interval) {
  Thread* self = Current();
  // Without a current Thread object there is no APC queue to run, so the delay is treated as not
  // alertable.
  const bool apcs = alertable && self;
  if (apcs && RunApcs(*self)) return kStatusUserApc;
  // Fixed once, ahead of SuspendPoint(), so time spent there counts towards the delay.
  const int64_t deadline = SteadyNs(ToDeadline(interval));
  SuspendPoint();
  if (interval == 0) {
    platform::YieldThread();
    return kStatusSuccess;
  }
  for (;;) {
    const int64_t now = platform::MonotonicNs();
    if (now >= deadline) return kStatusSuccess;
    // The minimum keeps the last slice from overshooting: a 5 ms delay sleeps about 2, 2 and 1 ms.
    platform::SleepUntilNs(std::min(deadline, now + kDelaySliceNs));
    // Checked before the deadline is looked at again, so an APC found after the last slice still
    // yields kStatusUserApc rather than success.
    if (apcs && RunApcs(*self)) return kStatusUserApc;
  }
}

KERNEL_EXPORT(125, KeQueryInterruptTime) {
  ReturnStdcall64(ctx, 0, static_cast<uint64_t>(InterruptTime()));
}

KERNEL_EXPORT(128, KeQuerySystemTime) {
  guest::Write64(Args(ctx)[0], static_cast<uint64_t>(Now100ns()));
  ReturnStdcall(ctx, 1, 0);
}

// The host's clock is not the guest's to set; the old time is reported.
KERNEL_EXPORT(228, NtSetSystemTime) {
  const Args args(ctx);
  if (args[1]) guest::Write64(args[1], static_cast<uint64_t>(Now100ns()));
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

KERNEL_EXPORT(126, KeQueryPerformanceCounter) {
  ReturnStdcall64(ctx, 0, kimpl_KeQueryPerformanceCounter());
}

KERNEL_EXPORT(127, KeQueryPerformanceFrequency) {
  ReturnStdcall64(ctx, 0, kPerformanceHz);
}

// A busy wait: the caller wants the processor back as soon as the time is up.
KERNEL_EXPORT(151, KeStallExecutionProcessor) {
  // Microseconds to nanoseconds. The cast comes before the multiplication because 32 bits would
  // overflow from about 4.3 seconds on.
  const int64_t end = platform::MonotonicNs() + static_cast<int64_t>(Args(ctx)[0]) * 1000;
  while (platform::MonotonicNs() < end) platform::YieldThread();
  ReturnStdcall(ctx, 1, 0);
}

KERNEL_EXPORT(99, KeDelayExecutionThread) {
  const Args args(ctx);
  const int64_t interval = static_cast<int64_t>(guest::Read64(args[2]));
  ReturnStdcall(ctx, 3, kimpl_KeDelayExecutionThread(args.u8(1) != 0, interval));
}

}  // namespace kernel
