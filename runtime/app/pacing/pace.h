// The frame limiter over a clock that tests can replace.
#pragma once

#include <cstdint>

namespace app {

struct PaceClock {
  int64_t (*now_ns)();  // a steady clock
  void (*sleep_1ms)();
  void (*yield)();
};

struct PaceState {
  bool started = false;
  int64_t next = 0;  // the previous frame's deadline
};

// Waits until the next deadline of a `cap` frames-per-second schedule; a
// cap of 0 does not wait. A frame later than its deadline restarts the
// schedule from now rather than catching up.
void PaceFrame(const PaceClock& clock, uint32_t cap, PaceState& state);

// The host's clock: monotonic time, 1 ms sleeps, yields.
const PaceClock& HostClock();

}  // namespace app
