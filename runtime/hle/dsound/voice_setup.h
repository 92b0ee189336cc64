// Reading the guest's wave formats, mix-bin lists and creation flags into a
// voice, and the unit conversions the hooks and the mixer share.
#pragma once

#include <cstdint>

#include "runtime/hle/dsound/voice.h"

namespace dsound {

// Linear gain of a volume in hundredths of a decibel; 0 below -9999.
float DecibelGain(int32_t hundredths);
// Linear gain of a headroom in hundredths of a decibel; 0 above 9999.
float HeadroomGain(int32_t hundredths);

// Copies a GuestWaveFormat {u16 tag, u16 channels, u32 rate, u32, u16 block
// align, u16 bits} into the voice; channels and block align of 0 read as 1.
void ReadFormat(Voice& voice, uint32_t address);
// A MixBinList {u32 count, u32 pairs} as the voice's bins: the first eight
// pairs in order, each also setting its bin's volume. 0 clears the bins.
void ReadMixBins(Voice& voice, uint32_t list);
// Only the volumes of a MixBinList (the first 32 pairs); the bins stay.
void ReadMixBinVolumes(Voice& voice, uint32_t list);
// Bit 4 makes the voice 3D; without any of the bits 0x382000 it gets 6 dB of
// headroom.
void ApplyCreationFlags(Voice& voice, uint32_t flags);

// Bytes of one addressable unit: an ADPCM block, or a PCM frame.
uint32_t UnitBytes(const Voice& voice);
// Whole frames in `bytes` of the voice's data.
uint64_t FramesOf(const Voice& voice, uint32_t bytes);
// Forgets both decoded ADPCM blocks.
void ResetDecodeCache(Voice& voice);

}  // namespace dsound

namespace dsound {
// Bytes from a region's start that mixing `frames` frames can read (only the
// first two channels are ever fetched).
uint64_t ReadExtent(const Voice& voice, uint64_t frames);
}  // namespace dsound
