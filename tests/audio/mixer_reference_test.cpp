// The mixer's blocks against a plain one-frame-at-a-time mixer kept here:
// every format, rates below, at and above the mix rate, loops longer and
// shorter than a run of frames, buffers that end inside a block. No bit of
// a mixed block may move, and the voices must end each block where the
// plain mixer leaves them, ADPCM cache included.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/dsound/mixer.h"
#include "runtime/hle/dsound/mixer_accumulate.h"
#include "tests/audio/sound_test.h"

namespace {

using soundtest::Format;
using soundtest::kNoHeadroom;
using soundtest::SoundTest;

namespace plain {

constexpr int16_t kStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// The block at `address` decoded byte by byte into the voice's cache slot.
void Decode(dsound::Voice& v, uint32_t address, int16_t* slot) {
  const uint32_t c = v.channels, kept = std::min<uint32_t>(c, 8);
  for (uint32_t ch = 0; ch < kept; ++ch) {
    int predictor = static_cast<int16_t>(guest::Read16(address + 4 * ch));
    int index = std::min<int>(guest::Read8(address + 4 * ch + 2), 88);
    slot[ch] = static_cast<int16_t>(predictor);
    int s = 1;
    for (uint32_t group = 0; group < 8; ++group) {
      for (uint32_t k = 0; k < 8; ++k, ++s) {
        const uint8_t byte = guest::Read8(address + 4 * c + 4 * (group * c + ch) + k / 2);
        const int n = (k % 2 ? byte >> 4 : byte) & 15;
        const int step = kStep[index];
        int diff = step >> 3;
        if (n & 1) diff += step >> 2;
        if (n & 2) diff += step >> 1;
        if (n & 4) diff += step;
        predictor = std::clamp(n & 8 ? predictor - diff : predictor + diff, -32768, 32767);
        slot[s * kept + ch] = static_cast<int16_t>(predictor);
        index = std::clamp(index + kIndex[n], 0, 88);
      }
    }
  }
  ++v.adpcm_decodes;
}

float Sample(dsound::Voice& v, uint32_t base, uint64_t frame, uint32_t channel) {
  channel = std::min<uint32_t>(channel, v.channels - 1u);
  if (v.format_tag != dsound::kTagAdpcm) {
    const uint32_t at = base + static_cast<uint32_t>(frame * v.block_align);
    if (v.bits_per_sample == 8) return (guest::Read8(at + channel) - 128) * 0.0078125f;
    return static_cast<int16_t>(guest::Read16(at + 2 * channel)) / 32768.0f;
  }
  const uint32_t address = base + static_cast<uint32_t>(frame / 64 * 36 * v.channels);
  uint32_t slot;
  if (v.block_tag[0] == address) {
    slot = 0;
  } else if (v.block_tag[1] == address) {
    slot = 1;
  } else {
    slot = v.last_block == 0 ? 1 : 0;
    Decode(v, address, v.blocks[slot]);
    v.block_tag[slot] = address;
  }
  v.last_block = slot;
  const uint32_t kept = std::min<uint32_t>(v.channels, 8);
  return v.blocks[slot][(frame % 64) * kept + std::min(channel, kept - 1)] / 32768.0f;
}

float Cubic(float p0, float p1, float p2, float p3, float x) {
  const float k3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
  const float k2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  const float k1 = 0.5f * (p2 - p0);
  return ((k3 * x + k2) * x + k1) * x + p1;
}

uint64_t Frames(const dsound::Voice& v, uint32_t bytes) {
  return v.format_tag == dsound::kTagAdpcm ? bytes / (36u * v.channels) * 64
                                           : bytes / v.block_align;
}

// One playing buffer into the block, a frame at a time.
void MixBuffer(dsound::Voice& v, float* out, uint32_t n) {
  float levels[2][2];
  dsound::Levels(v, levels);
  const double step = (v.frequency ? v.frequency : v.sample_rate) / 48000.0;
  int64_t start = 0, end = static_cast<int64_t>(Frames(v, v.play_bytes));
  if (v.looping) {
    start = static_cast<int64_t>(Frames(v, v.loop_start));
    end = static_cast<int64_t>(Frames(v, v.loop_start + v.loop_bytes));
  }
  // A loop of no frames plays up to its end, as a buffer that does not loop.
  const bool wraps = v.looping && end > start;
  const uint32_t base = v.data + v.play_start;
  for (uint32_t t = 0; t < n; ++t) {
    int64_t i = static_cast<int64_t>(v.position);
    if (i >= end) {
      if (!wraps) {
        v.playing = 0;
        v.position = 0;
        return;
      }
      v.position = start + std::fmod(v.position - start, static_cast<double>(end - start));
      i = static_cast<int64_t>(v.position);
    }
    int64_t f[4];
    if (wraps) {
      auto wrap = [&](int64_t k) { return k >= end ? start + (k - end) % (end - start) : k; };
      f[0] = i <= start ? end - 1 : wrap(i - 1);
      f[2] = wrap(i + 1);
      f[3] = wrap(i + 2);
    } else {
      f[0] = std::max<int64_t>(i - 1, 0);
      f[2] = std::min(i + 1, end - 1);
      f[3] = std::min(i + 2, end - 1);
    }
    f[1] = i;
    float c[2][4];
    for (int k = 0; k < 4; ++k) {
      c[0][k] = plain::Sample(v, base, static_cast<uint64_t>(f[k]), 0);
      c[1][k] = v.channels > 1 ? plain::Sample(v, base, static_cast<uint64_t>(f[k]), 1) : c[0][k];
    }
    const float x = static_cast<float>(v.position - std::floor(v.position));
    const float c0 = Cubic(c[0][0], c[0][1], c[0][2], c[0][3], x);
    const float c1 = Cubic(c[1][0], c[1][1], c[1][2], c[1][3], x);
    out[2 * t] += c0 * levels[0][0] + c1 * levels[1][0];
    out[2 * t + 1] += c0 * levels[0][1] + c1 * levels[1][1];
    v.position += step;
  }
}

}  // namespace plain

class MixerReferenceTest : public SoundTest {
 protected:
  // A buffer of `frames` frames of noise in format `f`, playing.
  uint32_t Noise(const Format& f, uint32_t frames, bool loop, uint32_t frequency = 0) {
    const bool adpcm = f.tag == dsound::kTagAdpcm;
    const uint32_t bytes = adpcm ? frames / 64 * 36 * f.channels : frames * f.block_align;
    const uint32_t data = Alloc(bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
      seed_ = seed_ * 1103515245 + 12345;
      guest::Write8(data + i, static_cast<uint8_t>(seed_ >> 16));
    }
    if (adpcm) {  // step indices within the table, as encoders write them
      for (uint32_t block = 0; block < bytes; block += 36 * f.channels)
        for (uint32_t ch = 0; ch < f.channels; ++ch)
          guest::Write8(data + block + 4 * ch + 2, guest::Read8(data + block + 4 * ch + 2) % 89);
    }
    const uint32_t buffer = NewBuffer(kNoHeadroom, 0, WriteFormat(f));
    EXPECT_EQ(CallStdcall(sub_000FE060, {buffer, data, bytes}), 0u);
    Play(buffer, loop ? 1 : 0);
    dsound::Voice& v = VoiceOf(buffer);
    v.volume_gain = 0.05f;  // fourteen voices stay clear of the limiter
    v.frequency = frequency;
    return buffer;
  }

  // Eleven-odd voices of every kind mixed block after block, each block and
  // each voice's state compared with the plain mixer's.
  void CompareWithThePlainMixer() {
    const Format pcm16_mono{1, 1, 48000, 2, 16}, pcm16_stereo{1, 2, 44100, 4, 16};
    const Format pcm8_mono{1, 1, 22050, 1, 8}, pcm8_stereo{1, 2, 32000, 2, 8};
    const Format adpcm_mono{0x69, 1, 48000, 36, 4}, adpcm_stereo{0x69, 2, 24000, 72, 4};
    Noise(pcm16_mono, 3000, true);
    Noise(pcm16_stereo, 2500, true);
    Noise(pcm8_mono, 2000, true);
    Noise(pcm8_stereo, 700, false);  // ends in the second block
    Noise(adpcm_mono, 64 * 40, true);
    Noise(adpcm_stereo, 64 * 30, true);
    Noise(adpcm_mono, 64 * 10, false, 96000);  // two frames a frame; ends in the first block
    Noise(pcm16_mono, 50, true, 44100);        // a loop shorter than a run of frames
    Noise(pcm16_stereo, 5000, true, 196800);   // samples spread wider than one conversion
    Noise(adpcm_stereo, 64 * 20, true, 44100);
    Noise({1, 3, 48000, 6, 16}, 1000, true, 47000);  // channels past the second are not heard
    Noise(pcm16_mono, 4000, true, 12000);            // a quarter frame a frame, summed exactly
    Noise(adpcm_mono, 64 * 60, true, 48000 * 70);    // whole blocks passed over between frames
    Noise({0x69, 3, 48000, 108, 4}, 64 * 12, true, 30000);  // a third channel decoded, not heard
    // A loop of no frames at the end of 1500: played once, ends in the second block.
    dsound::Voice& once = VoiceOf(Noise(pcm16_stereo, 1500, true, 47000));
    once.loop_start = 1500 * pcm16_stereo.block_align;
    once.loop_bytes = 0;

    for (uint32_t n : {960u, 960u, 333u, 960u, 7u, 960u}) {
      std::map<uint32_t, dsound::Voice> plain_voices;
      {
        std::lock_guard<std::recursive_mutex> lock(dsound::g_lock);
        for (const auto& [object, voice] : dsound::g_voices) plain_voices.emplace(object, voice);
      }
      std::vector<float> expected(2 * n, 0.0f);
      for (auto& [object, voice] : plain_voices)
        if (voice.playing) plain::MixBuffer(voice, expected.data(), n);
      float gain = 1.0f;  // nothing here reaches the limiter
      dsound::MasterStage(expected.data(), n, gain);

      const std::vector<float> out = Render(n);
      int moved = 0;
      for (uint32_t i = 0; i < 2 * n; ++i) {
        uint32_t a, b;
        std::memcpy(&a, &out[i], 4);
        std::memcpy(&b, &expected[i], 4);
        if (a != b && ++moved <= 5)
          ADD_FAILURE() << "sample " << i << " of a block of " << n << ": " << out[i] << " for "
                        << expected[i];
      }
      EXPECT_EQ(moved, 0);
      for (const auto& [object, want] : plain_voices) {
        const dsound::Voice& v = VoiceOf(object);
        EXPECT_EQ(v.position, want.position) << std::hex << object;
        EXPECT_EQ(v.playing, want.playing) << std::hex << object;
        EXPECT_EQ(v.block_tag[0], want.block_tag[0]) << std::hex << object;
        EXPECT_EQ(v.block_tag[1], want.block_tag[1]) << std::hex << object;
        EXPECT_EQ(v.last_block, want.last_block) << std::hex << object;
        EXPECT_EQ(v.adpcm_decodes, want.adpcm_decodes) << std::hex << object;
      }
    }
  }

  uint32_t seed_ = 0x9E3779B9;
};

// The four-frame form and, where the processor has it, the eight-frame one.
struct WideMixing {
  explicit WideMixing(bool allow) : available(dsound::AllowWideMixing(allow)) {}
  ~WideMixing() { dsound::AllowWideMixing(true); }
  const bool available;
};

TEST_F(MixerReferenceTest, BlocksAreThoseOfThePlainMixerBitForBit) {
  WideMixing sse2_only(false);
  CompareWithThePlainMixer();
}

TEST_F(MixerReferenceTest, WideBlocksAreThoseOfThePlainMixerBitForBit) {
  WideMixing wide(true);
  if (!wide.available) GTEST_SKIP() << "no AVX2 here";
  CompareWithThePlainMixer();
}

}  // namespace
