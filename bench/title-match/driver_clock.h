// Timers around every Vulkan device call the renderer makes, for the
// render thread's share of its own processor time that is spent inside the
// driver. The renderer reaches the driver only through the pointers of
// runtime/gpu/vulkan/vk.h, so each one is swapped for a timed call of the
// original once the device exists (after the renderer's Init, before the
// render thread starts). Only calls made on the thread that called
// MarkTimedThread count.
#pragma once

#include <cstdint>

namespace matchframes {

// Wraps the device entry points; call once, after the renderer's Init.
void TimeDriverCalls();
// The calling thread's driver calls are counted from now on.
void MarkTimedThread();

struct DriverFigures {
  int64_t ns = 0;      // time inside the driver
  uint64_t calls = 0;  // timed calls
};
// What the calling thread has spent inside the driver so far.
DriverFigures DriverSoFar();
// The cost of one call's own timing (two clock reads), measured here.
double TimerCostNs();

}  // namespace matchframes
