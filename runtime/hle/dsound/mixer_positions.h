// Where a run of output frames reads its source: a voice's position grows by
// its step each frame, as a running sum of doubles whose every rounding the
// mix keeps. When no partial sum rounds, each is simply p + c x step, and the
// run's positions are made two at a time instead of one after another.
#pragma once

#include <cstdint>

namespace dsound {

// The run of frames from position p (step not negative) while the whole
// part of a frame's position is at most `last` (below 2^31), at most `most`
// frames: for each, first[c] = its whole part - `base` and fraction[c] = the
// rest, as a float. Returns the count; `next` receives the position after
// the run, as the running sum makes it.
uint32_t RunPositions(double p, double step, uint32_t most, int64_t last, int64_t base,
                      int32_t* first, float* fraction, double& next);

}  // namespace dsound
