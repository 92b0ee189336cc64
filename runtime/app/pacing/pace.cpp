/*
 * Holds the calling thread until its frame is due. PaceFrame moves the deadline in the state on by
 * one period, sleeps while it is far off and yields through the rest; Pace supplies the real clock
 * and the cap from the settings.
 */
#include "runtime/app/pacing/pace.h"

#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/platform/threads.h"

namespace app {

namespace {
constexpr int64_t kSleepMargin = 2'000'000;  // below this, poll instead of sleeping
}  // namespace

void PaceFrame(const PaceClock& clock, uint32_t cap, PaceState& state) {
  if (!state.started) {
    state.next = clock.now_ns();
    state.started = true;
  }
  const int64_t now = clock.now_ns();
  if (cap == 0) {
    // Moving the schedule along while uncapped lets a cap set later count from the latest frame.
    state.next = now;
    return;
  }
  // Rounded down to whole nanoseconds: a cap of 60 gives 16,666,666.
  const uint32_t period = 1'000'000'000u / cap;
  int64_t deadline = state.next + period;
  if (deadline <= now) deadline = now;
  state.next = deadline;
  while (clock.now_ns() + kSleepMargin < deadline) clock.sleep_1ms();
  while (clock.now_ns() < deadline) clock.yield();
}

const PaceClock& HostClock() {
  static const PaceClock s_clock = {
      platform::MonotonicNs,
      [] { platform::SleepUntilNs(platform::MonotonicNs() + 1'000'000); },
      platform::YieldThread,
  };
  return s_clock;
}

void Pace() {
  // Only the presenting thread paces, so the schedule needs no lock.
  static PaceState s_state;
  PaceFrame(HostClock(), Get().frame_cap, s_state);
}

}  // namespace app
