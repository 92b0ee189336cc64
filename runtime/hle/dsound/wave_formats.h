// The sound library's wave format builders, as the game calls them: each
// fills a 20-byte format record {u16 tag, u16 channels, u32 rate, u32 bytes
// per second, u16 block bytes, u16 bits per sample, u16 extra size, u16
// samples per block}, the form the voices read.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

// stdcall (channels, rate, bits per sample, record): PCM.
GUEST_DECLARE(000FCD42);
// stdcall (channels, rate, record): the console's ADPCM (tag 0x69), 64
// frames in 36 bytes per channel.
GUEST_DECLARE(000FCD47);
namespace dsound {
constexpr uint32_t kFormatRecordSize = 20;
}  // namespace dsound
