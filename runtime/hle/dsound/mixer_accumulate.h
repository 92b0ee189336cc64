// The resampler's arithmetic over a run of output frames: the four-point
// Catmull-Rom cubic of each source channel at each frame's fraction, scaled
// by the voice's four channel-to-speaker levels and added into the block.
// Four frames at a time with SSE2, or eight with AVX, in exactly the
// operations and order of the one-frame form, so every sum is the same bit
// for bit.
#pragma once

#include <cstdint>

namespace dsound {

// The longest run: a whole block of most voices, so that per-run work (an
// ADPCM run's decodes, above all) is shared by as many frames as possible.
constexpr uint32_t kChunkFrames = 1024;

// One run of output frames of one voice.
struct Taps {
  // Either the four samples of each frame (taps[channel][k][frame], k = 0
  // for the previous source frame up to 3 for the next-but-one) ...
  alignas(16) float taps[2][4][kChunkFrames];
  // ... or, for a run in which every frame's four samples are consecutive
  // source frames, their first frame as an index into `span` (samples of
  // each channel converted once for the run).
  int32_t first[kChunkFrames];
  const float* span[2] = {nullptr, nullptr};
  alignas(16) float fraction[kChunkFrames];
  uint32_t count = 0;
};

// The cubic through p0..p3 at x in [0, 1): p1 at 0, p2 at 1.
inline float CatmullRom(float p0, float p1, float p2, float p3, float x) {
  const float k3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
  const float k2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  const float k1 = 0.5f * (p2 - p0);
  return ((k3 * x + k2) * x + k1) * x + p1;
}

// Adds the run into out[0 .. 2 × count): channel 1 is channel 0 again when
// `stereo` is false. Reads `span` and `first` when `from_span`, else `taps`.
// Eight frames at a time with AVX where the processor has it and the wide
// form is allowed, then four at a time, then one.
void Accumulate(const Taps& run, bool from_span, bool stereo, const float levels[2][2], float* out);

// Allows the AVX form (the default) or keeps to SSE2, for tests that compare
// the two; false when the processor lacks AVX2.
bool AllowWideMixing(bool allow);

// The AVX form over whole groups of eight frames; returns the frames done.
// Only for processors with AVX2.
uint32_t AccumulateWide(const Taps& run, bool from_span, bool stereo, const float levels[2][2],
                        float* out);

}  // namespace dsound
