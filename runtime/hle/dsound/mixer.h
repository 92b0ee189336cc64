// The software mixer: every live voice into one block of 48000 Hz stereo
// float frames. Render is the output's mixing function; the pieces below it
// are exposed for tests.
#pragma once

#include <cstdint>

#include "runtime/hle/dsound/voice.h"

namespace dsound {

constexpr uint32_t kMixRate = 48000;

// Fills out[0 .. 2n) with the next n interleaved stereo frames. Takes g_lock
// for the whole block; completes finished stream packets.
void Render(float* out, uint32_t n);

// levels[channel][side]: how source channels 0 and 1 reach left (0) and
// right (1), from the mix bins, gains and 3D placement.
void Levels(const Voice& voice, float levels[2][2]);
// One sample in [-1, 1) of `channel` at `frame` counted from guest `base`,
// decoding ADPCM through the voice's two-block cache.
float Sample(Voice& voice, uint32_t base, uint64_t frame, uint32_t channel);
// The limiter and soft clip over n frames; `gain` carries from block to block.
void MasterStage(float* out, uint32_t n, float& gain);

}  // namespace dsound
