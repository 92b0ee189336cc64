// The console's IMA ADPCM blocks decoded for the mixer. A channel's 65
// samples are one chain of dependent steps, so the channels of several
// blocks are decoded side by side: the processor then runs their chains at
// once instead of waiting on each step of one.
#pragma once

#include <cstdint>

#include "runtime/hle/dsound/voice.h"

namespace dsound {

// Decodes the blocks at guest addresses[0 .. count) of `voice`'s format into
// outs[k]: kAdpcmSamples frames of the first min(channels, 8) channels, that
// many samples a frame.
void DecodeAdpcmBlocks(const Voice& voice, const uint32_t* addresses, int16_t* const* outs,
                       uint32_t count);

}  // namespace dsound
