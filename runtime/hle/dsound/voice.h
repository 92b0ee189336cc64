// The host record behind every guest sound buffer and stream, and the records
// of stream packets and pending completion calls.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace dsound {

// Statuses the hooks answer with in guest eax.
constexpr uint32_t kOk = 0;
constexpr uint32_t kNoVoice = 0x80004005;
constexpr uint32_t kUnreadableData = 0x80004005;  // the same general failure
constexpr uint32_t kInvalidLoop = 0x88780032;
// Packet status words.
constexpr uint32_t kPacketPending = 0x8000000A;
constexpr uint32_t kPacketFlushed = 0x80004004;

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagAdpcm = 0x69;
// The console's IMA ADPCM block: 64 frames in 36 bytes per channel; decoding
// one channel yields 65 samples (the header's and 64 nibbles).
constexpr uint32_t kAdpcmFrames = 64;
constexpr uint32_t kAdpcmBytesPerChannel = 36;
constexpr uint32_t kAdpcmSamples = 65;
constexpr uint32_t kAdpcmCacheChannels = 8;

constexpr uint32_t kMaxBins = 8;
constexpr uint32_t kBinNumbers = 32;
constexpr uint32_t kMaxRolloffPoints = 64;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// One submitted stream packet, oldest first in its voice's queue.
struct Packet {
  uint32_t data = 0;
  uint32_t size = 0;
  uint32_t completed_address = 0;
  uint32_t status_address = 0;
  // A kernel event handle, or the packet's context word for a stream that
  // has a completion routine.
  uint32_t event_or_context = 0;
  // False when the data range runs past the guest window: the packet then
  // plays as silence of its length.
  bool readable = true;
};

// One pending call of a stream's completion routine.
struct Done {
  uint32_t object = 0;
  uint32_t routine = 0;
  uint32_t context = 0;
  uint32_t packet_context = 0;
  uint32_t status = 0;
};

struct Voice {
  uint32_t object = 0;
  uint8_t is_stream = 0;
  int32_t references = 1;
  uint16_t format_tag = kTagPcm;  // any tag but ADPCM plays as 16-bit PCM
  uint16_t channels = 1;          // never 0
  uint16_t bits_per_sample = 16;  // 8 = unsigned 8-bit, anything else 16-bit
  uint16_t block_align = 2;       // never 0
  uint32_t sample_rate = 48000;
  uint32_t data = 0;
  uint32_t data_bytes = 0;
  uint32_t loop_start = 0;  // bytes from play_start
  uint32_t loop_bytes = 0;
  uint32_t play_start = 0;  // bytes from data
  uint32_t play_bytes = 0;
  uint32_t owned_data = 0;  // contiguous block the runtime allocated; 0 = none
  uint8_t playing = 0;
  uint8_t looping = 0;
  uint8_t paused = 0;
  uint8_t held = 0;  // silent until held voices are released
  uint8_t started = 0;
  uint8_t end_pending = 0;
  double position = 0;     // frames, with fraction
  uint32_t frequency = 0;  // 0 = sample_rate
  uint32_t max_packets = 1;
  uint32_t callback = 0;
  uint32_t callback_context = 0;
  std::deque<Packet> packets;
  float volume_gain = 1.0f;
  float headroom_gain = 1.0f;
  uint8_t bin_count = 0;
  uint8_t bins[kMaxBins] = {};
  int32_t bin_volumes[kBinNumbers] = {};  // hundredths of a decibel
  std::vector<float> rolloff_curve;
  uint8_t is_3d = 0;
  uint32_t mode_3d = 0;  // 0 listener-relative, 1 head-relative, 2 off
  Vec3 position_3d;
  float min_distance = 1.0f;
  float max_distance = 1.0e9f;
  // Two decoded ADPCM blocks, keyed by the guest address they came from.
  int64_t block_tag[2] = {-1, -1};
  int16_t blocks[2][kAdpcmSamples * kAdpcmCacheChannels] = {};
  uint32_t last_block = 0;
  // How many ADPCM blocks were decoded for this voice (a cost measure).
  uint64_t adpcm_decodes = 0;
};

}  // namespace dsound
