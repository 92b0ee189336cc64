/*
 * Fills a Voice from guest records and flags, and converts between bytes, frames and gains.
 * ReadFormat sets the tag, channel count and block size that UnitBytes, FramesOf and ReadExtent
 * later calculate with, so it has to run before they can describe a new format. Nothing here takes
 * a lock on the voice.
 */
#include "runtime/hle/dsound/voice_setup.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"

namespace dsound {

namespace {
std::atomic<uint32_t> g_tag_reports{0};
}  // namespace

// Amplitude falls tenfold per 20 dB, hence the 2000: -600 gives about 0.501, and positive values
// amplify.
float DecibelGain(int32_t hundredths) {
  if (hundredths < -9999) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

float HeadroomGain(int32_t hundredths) {
  if (hundredths > 9999) return 0.0f;
  // Negated as a double: the most negative word has no positive int32.
  return static_cast<float>(std::pow(10.0, -static_cast<double>(hundredths) / 2000.0));
}

void ReadFormat(Voice& voice, uint32_t address) {
  voice.format_tag = guest::Read16(address);
  // Channels and block align are later used as divisors, so neither may be 0.
  voice.channels = std::max<uint16_t>(guest::Read16(address + 2), 1);
  voice.sample_rate = guest::Read32(address + 4);
  voice.block_align = std::max<uint16_t>(guest::Read16(address + 12), 1);
  voice.bits_per_sample = guest::Read16(address + 14);
  if (voice.format_tag != kTagPcm && voice.format_tag != kTagAdpcm &&
      logx::FirstFew(g_tag_reports, 8)) {
    logx::Write(logx::kTrace, "dsound: format tag %X not supported", voice.format_tag);
  }
}

void ReadMixBins(Voice& voice, uint32_t list) {
  voice.bin_count = 0;
  if (list == 0) return;
  const uint32_t count = std::min(guest::Read32(list), kMaxBins);
  const uint32_t pairs = guest::Read32(list + 4);
  for (uint32_t i = 0; i < count; ++i) {
    // The mask keeps the index inside bin_volumes, so bin 33 becomes bin 1. A bin listed twice
    // takes two slots but keeps only the last volume.
    const uint32_t bin = guest::Read32(pairs + 8 * i) & (kBinNumbers - 1);
    voice.bins[i] = static_cast<uint8_t>(bin);
    voice.bin_volumes[bin] = static_cast<int32_t>(guest::Read32(pairs + 8 * i + 4));
  }
  voice.bin_count = static_cast<uint8_t>(count);
}

void ReadMixBinVolumes(Voice& voice, uint32_t list) {
  if (list == 0) return;
  const uint32_t count = std::min(guest::Read32(list), kBinNumbers);
  const uint32_t pairs = guest::Read32(list + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bin = guest::Read32(pairs + 8 * i) & (kBinNumbers - 1);
    voice.bin_volumes[bin] = static_cast<int32_t>(guest::Read32(pairs + 8 * i + 4));
  }
}

void ApplyCreationFlags(Voice& voice, uint32_t flags) {
  voice.is_3d = (flags & 0x10) ? 1 : 0;
  voice.headroom_gain = (flags & 0x382000) ? 1.0f : HeadroomGain(600);
}

uint32_t UnitBytes(const Voice& voice) {
  return voice.format_tag == kTagAdpcm ? kAdpcmBytesPerChannel * voice.channels : voice.block_align;
}

uint64_t FramesOf(const Voice& voice, uint32_t bytes) {
  if (voice.format_tag == kTagAdpcm) {
    return uint64_t{bytes} / (kAdpcmBytesPerChannel * voice.channels) * kAdpcmFrames;
  }
  return bytes / voice.block_align;
}

void ResetDecodeCache(Voice& voice) {
  // Tags are 64-bit, so -1 can match no 32-bit guest address.
  voice.block_tag[0] = voice.block_tag[1] = -1;
  voice.last_block = 0;
}

}  // namespace dsound

namespace dsound {

uint64_t ReadExtent(const Voice& voice, uint64_t frames) {
  if (frames == 0) return 0;
  if (voice.format_tag == kTagAdpcm) {
    // Rounds up, since one frame needs its whole block: 65 mono frames take 72 bytes.
    return (frames + kAdpcmFrames - 1) / kAdpcmFrames * UnitBytes(voice);
  }
  const uint64_t sample_bytes = voice.bits_per_sample == 8 ? 1 : 2;
  // The last frame counts only the samples fetched from it: ten frames of six-channel 16-bit sound
  // reach 9 * 12 + 4 = 112 bytes, not 120.
  return (frames - 1) * voice.block_align + sample_bytes * std::min<uint16_t>(voice.channels, 2);
}

}  // namespace dsound
