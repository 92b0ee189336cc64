// Each voice is resampled with a four-point cubic at its own rate, placed by
// its mix bins and 3D position, and added into the block; a slow limiter and
// a soft clip then keep the sum in range.
#include "runtime/hle/dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/dsound/completion.h"
#include "runtime/hle/dsound/state.h"
#include "runtime/hle/dsound/voice_setup.h"

namespace dsound {

namespace {

// The published IMA ADPCM step and index tables.
constexpr int16_t kStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kMaxStepIndex = 88;

constexpr float kLimit = 0.95f;
constexpr float kRecovery = 0.0003f;
constexpr float kClipKnee = 0.98f;

// Source frames around the current one; `packet` picks the stream packet a
// frame lies in (0 front, 1 the one after). Buffers always use packet 0.
struct Tap {
  uint64_t frame = 0;
  int packet = 0;
};

void DecodeBlock(Voice& voice, uint32_t address, int16_t* slot) {
  // The cache keeps at most eight channels; the block's own stride is still
  // its full channel count, but the cache's is the kept count.
  const uint32_t channels = voice.channels;
  const uint32_t kept = std::min<uint32_t>(channels, kAdpcmCacheChannels);
  for (uint32_t ch = 0; ch < kept; ++ch) {
    int32_t predictor = static_cast<int16_t>(guest::Read16(address + 4 * ch));
    int index = std::min<int>(guest::Read8(address + 4 * ch + 2), kMaxStepIndex);
    slot[ch] = static_cast<int16_t>(predictor);
    uint32_t s = 1;
    for (uint32_t group = 0; group < 8; ++group) {
      const uint32_t at = address + 4 * channels + 4 * (group * channels + ch);
      for (uint32_t k = 0; k < 8; ++k, ++s) {
        const uint32_t v = (guest::Read8(at + k / 2) >> ((k & 1) * 4)) & 0xF;
        const int32_t step = kStep[index];
        int32_t diff = step >> 3;
        if (v & 1) diff += step >> 2;
        if (v & 2) diff += step >> 1;
        if (v & 4) diff += step;
        predictor += (v & 8) ? -diff : diff;
        predictor = std::clamp(predictor, -32768, 32767);
        slot[s * kept + ch] = static_cast<int16_t>(predictor);
        index = std::clamp(index + kIndex[v], 0, kMaxStepIndex);
      }
    }
  }
  ++voice.adpcm_decodes;
}

float CatmullRom(float p0, float p1, float p2, float p3, float x) {
  const float k3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
  const float k2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  const float k1 = 0.5f * (p2 - p0);
  return ((k3 * x + k2) * x + k1) * x + p1;
}

void Place3d(const Voice& voice, float levels[2][2]) {
  if (!voice.is_3d || voice.mode_3d == 2) return;
  Vec3 p = voice.position_3d;
  if (voice.mode_3d != 1) {
    p.x -= g_listener.x;
    p.y -= g_listener.y;
    p.z -= g_listener.z;
  }
  const float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  float a = 1.0f;
  const float lo = voice.min_distance, hi = voice.max_distance;
  if (d > lo) {
    const auto& curve = voice.rolloff_curve;
    if (curve.empty()) {
      a = lo / std::min(hi, d);
    } else if (hi > lo) {
      const size_t n = curve.size();
      const float u = (std::min(hi, d) - lo) / (hi - lo) * static_cast<float>(n);
      const size_t k = std::min(n - 1, static_cast<size_t>(u));
      const float prev = k == 0 ? 1.0f : curve[k - 1];
      a = prev + (u - static_cast<float>(k)) * (curve[k] - prev);
    }
  }
  float lateral = p.x;
  if (voice.mode_3d != 1) {
    // The listener's right: top x front.
    const Vec3 t = g_top, f = g_front;
    const Vec3 right{t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
    lateral = p.x * right.x + p.y * right.y + p.z * right.z;
  }
  const float pan = d > 0.001f ? lateral / d : 0.0f;
  const float left = a * std::min(1.0f - pan, 1.0f);
  const float right = a * std::min(1.0f + pan, 1.0f);
  for (int channel = 0; channel < 2; ++channel) {
    levels[channel][0] *= left;
    levels[channel][1] *= right;
  }
}

// Mixes one voice's samples at the taps into the block.
struct VoiceMixer {
  Voice& voice;
  float levels[2][2];
  uint32_t second_channel;
  bool silent;  // the region is unreadable: advance without fetching

  void Add(float* out, const uint32_t bases[4], const bool readable[4], const uint64_t frames[4]) {
    float c[2][4];
    for (int k = 0; k < 4; ++k) {
      if (silent || !readable[k]) {
        c[0][k] = c[1][k] = 0.0f;
        continue;
      }
      c[0][k] = Sample(voice, bases[k], frames[k], 0);
      c[1][k] = second_channel ? Sample(voice, bases[k], frames[k], 1) : c[0][k];
    }
    const float x = static_cast<float>(voice.position - std::floor(voice.position));
    const float c0 = CatmullRom(c[0][0], c[0][1], c[0][2], c[0][3], x);
    const float c1 = CatmullRom(c[1][0], c[1][1], c[1][2], c[1][3], x);
    out[0] += c0 * levels[0][0] + c1 * levels[1][0];
    out[1] += c0 * levels[0][1] + c1 * levels[1][1];
  }
};

void MixBuffer(VoiceMixer& mixer, float* out, uint32_t n, double step) {
  Voice& v = mixer.voice;
  int64_t start = 0, end = static_cast<int64_t>(FramesOf(v, v.play_bytes));
  if (v.looping) {
    start = static_cast<int64_t>(FramesOf(v, v.loop_start));
    end = static_cast<int64_t>(FramesOf(v, v.loop_start + v.loop_bytes));
  }
  const uint32_t base = v.data + v.play_start;
  if (v.data != 0 &&
      !guest::CheckRange(base, ReadExtent(v, std::max<int64_t>(end, 0)), "dsound sample data")) {
    mixer.silent = true;
  }
  const uint32_t bases[4] = {base, base, base, base};
  const bool readable[4] = {true, true, true, true};
  for (uint32_t t = 0; t < n; ++t) {
    int64_t i = static_cast<int64_t>(v.position);
    if (i >= end) {
      if (!v.looping || end <= start) {
        v.playing = 0;
        v.position = 0;
        return;
      }
      v.position = start + std::fmod(v.position - start, static_cast<double>(end - start));
      i = static_cast<int64_t>(v.position);
    }
    if (v.data == 0) return;
    int64_t prev, next, after;
    if (v.looping) {
      const int64_t span = end - start;
      auto wrap = [&](int64_t k) { return k >= end ? start + (k - end) % span : k; };
      prev = i <= start ? end - 1 : wrap(i - 1);
      next = wrap(i + 1);
      after = wrap(i + 2);
    } else {
      prev = std::max<int64_t>(i - 1, 0);
      next = std::min(i + 1, end - 1);
      after = std::min(i + 2, end - 1);
    }
    const uint64_t frames[4] = {static_cast<uint64_t>(prev), static_cast<uint64_t>(i),
                                static_cast<uint64_t>(next), static_cast<uint64_t>(after)};
    mixer.Add(out + 2 * t, bases, readable, frames);
    v.position += step;
  }
}

// A stream ran out of packets: it rests at 0, and an ended stream goes idle.
void RunDry(Voice& v) {
  v.position = 0;
  ResetDecodeCache(v);
  if (v.end_pending) {
    v.held = 0;
    if (v.started) {
      v.paused = 0;
      v.started = 0;
      v.end_pending = 0;
    }
  }
}

void MixStream(VoiceMixer& mixer, float* out, uint32_t n, double step) {
  Voice& v = mixer.voice;
  for (uint32_t t = 0; t < n; ++t) {
    if (v.packets.empty()) {
      RunDry(v);
      return;
    }
    int64_t frames_in_front = static_cast<int64_t>(FramesOf(v, v.packets.front().size));
    int64_t i = static_cast<int64_t>(v.position);
    while (i >= frames_in_front) {
      const Packet finished = v.packets.front();
      v.packets.pop_front();
      Complete(v, finished, kOk);
      v.position -= static_cast<double>(frames_in_front);
      i = static_cast<int64_t>(v.position);
      if (v.packets.empty()) {
        RunDry(v);
        return;
      }
      frames_in_front = static_cast<int64_t>(FramesOf(v, v.packets.front().size));
    }
    const Packet& front = v.packets.front();
    const Packet* second = v.packets.size() > 1 ? &v.packets[1] : nullptr;
    Tap taps[4];
    taps[0] = {static_cast<uint64_t>(i > 0 ? i - 1 : 0), 0};
    taps[1] = {static_cast<uint64_t>(i), 0};
    if (i + 1 < frames_in_front) {
      taps[2] = {static_cast<uint64_t>(i + 1), 0};
    } else if (second) {
      taps[2] = {0, 1};
    } else {
      taps[2] = taps[1];
    }
    if (i + 2 < frames_in_front) {
      taps[3] = {static_cast<uint64_t>(i + 2), 0};
    } else if (second &&
               i + 2 - frames_in_front < static_cast<int64_t>(FramesOf(v, second->size))) {
      taps[3] = {static_cast<uint64_t>(i + 2 - frames_in_front), 1};
    } else {
      taps[3] = taps[2];
    }
    uint32_t bases[4];
    bool readable[4];
    uint64_t frames[4];
    for (int k = 0; k < 4; ++k) {
      const Packet& p = taps[k].packet ? *second : front;
      bases[k] = p.data;
      readable[k] = p.readable;
      frames[k] = taps[k].frame;
    }
    mixer.Add(out + 2 * t, bases, readable, frames);
    v.position += step;
  }
}

}  // namespace

void Levels(const Voice& voice, float levels[2][2]) {
  static constexpr uint8_t kFront[2] = {0, 1};
  std::memset(levels, 0, sizeof(float) * 4);
  const uint32_t c = voice.channels;
  if (c == 0) return;
  const uint8_t* bins = voice.bin_count ? voice.bins : kFront;
  const uint32_t m = voice.bin_count ? voice.bin_count : 2;
  bool speaker = false;
  for (uint32_t i = 0; i < m; ++i) speaker |= bins[i] <= 9 && bins[i] != 3;
  uint32_t q = m / ((c + 1) / 2);
  if (q < 3) q = 2;
  const uint32_t considered = std::min(m, q);
  auto take = [&](uint32_t position, float* side) {
    const uint8_t bin = bins[position];
    if (speaker && (bin == 3 || bin >= 10)) return;
    float gain = DecibelGain(voice.bin_volumes[bin]) * voice.volume_gain * voice.headroom_gain;
    if (bin == 2) gain *= 0.707f;
    const bool both = !speaker || bin == 2;
    if (both || bin % 2 == 0) side[0] = std::max(side[0], gain);
    if (both || bin % 2 == 1) side[1] = std::max(side[1], gain);
  };
  const uint32_t stride = c == 1 ? 1 : 2;
  for (uint32_t p = 0; p < considered; p += stride) take(p, levels[0]);
  if (c > 1 && m >= 2) {
    for (uint32_t p = 1; p < considered; p += 2) take(p, levels[1]);
  }
}

float Sample(Voice& voice, uint32_t base, uint64_t frame, uint32_t channel) {
  channel = std::min<uint32_t>(channel, voice.channels - 1u);
  if (voice.format_tag != kTagAdpcm) {
    const uint32_t at = base + static_cast<uint32_t>(frame * voice.block_align);
    if (voice.bits_per_sample == 8) {
      return (static_cast<int>(guest::Read8(at + channel)) - 128) * 0.0078125f;
    }
    return static_cast<int16_t>(guest::Read16(at + 2 * channel)) * (1.0f / 32768.0f);
  }
  const uint32_t block_bytes = kAdpcmBytesPerChannel * voice.channels;
  const uint32_t address = base + static_cast<uint32_t>(frame / kAdpcmFrames * block_bytes);
  uint32_t slot;
  if (voice.block_tag[0] == address) {
    slot = 0;
  } else if (voice.block_tag[1] == address) {
    slot = 1;
  } else {
    slot = voice.last_block == 0 ? 1 : 0;
    DecodeBlock(voice, address, voice.blocks[slot]);
    voice.block_tag[slot] = address;
  }
  voice.last_block = slot;
  const uint32_t kept = std::min<uint32_t>(voice.channels, kAdpcmCacheChannels);
  channel = std::min(channel, kept - 1);
  return voice.blocks[slot][(frame % kAdpcmFrames) * kept + channel] * (1.0f / 32768.0f);
}

void MasterStage(float* out, uint32_t n, float& gain) {
  float g = gain;
  for (uint32_t t = 0; t < n; ++t) {
    float& left = out[2 * t];
    float& right = out[2 * t + 1];
    const float peak = std::max(std::fabs(left), std::fabs(right));
    g = g * peak > kLimit ? kLimit / peak : g + (1.0f - g) * kRecovery;
    for (float* x : {&left, &right}) {
      *x *= g;
      if (*x > kClipKnee) {
        *x = kClipKnee + 0.02f * std::tanh((*x - kClipKnee) * 50.0f);
      } else if (*x < -kClipKnee) {
        *x = -kClipKnee - 0.02f * std::tanh((-kClipKnee - *x) * 50.0f);
      }
    }
  }
  gain = g;
}

void Render(float* out, uint32_t n) {
  static float s_limiter_gain = 1.0f;
  std::fill(out, out + 2 * static_cast<size_t>(n), 0.0f);
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  for (auto& [object, voice] : g_voices) {
    if (voice.paused || voice.held) continue;
    if (!voice.is_stream && !voice.playing) continue;
    VoiceMixer mixer{voice, {}, voice.channels > 1 ? 1u : 0u, false};
    Levels(voice, mixer.levels);
    Place3d(voice, mixer.levels);
    const double step =
        (voice.frequency ? voice.frequency : voice.sample_rate) / static_cast<double>(kMixRate);
    if (voice.is_stream) {
      MixStream(mixer, out, n, step);
    } else {
      MixBuffer(mixer, out, n, step);
    }
  }
  MasterStage(out, n, s_limiter_gain);
}

}  // namespace dsound
