// Where a run of output frames reads its source: a voice's position grows by
// its step each frame, as a running sum of doubles whose every rounding the
// mix keeps. When no partial sum rounds, each is simply p + c x step, and the
// run's positions are made two at a time instead of one after another.
#pragma once

#include <cstdint>

namespace dsound {

// out[0 .. count]: p, then each the one before plus step, exactly as the
// running sum rounds them. step is not negative.
void RunningPositions(double p, double step, uint32_t count, double* out);

// For positions pos[0 .. count) below 2^31, whole parts at least `base`:
// first[c] = whole part - base and fraction[c] = the rest, as a float.
void SplitPositions(const double* pos, uint32_t count, int64_t base, int32_t* first,
                    float* fraction);

}  // namespace dsound
