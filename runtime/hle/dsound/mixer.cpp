// Each voice is resampled with a four-point cubic at its own rate, placed by
// its mix bins and 3D position, and added into the block; a slow limiter and
// a soft clip then keep the sum in range.
#include "runtime/hle/dsound/mixer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/hle/dsound/completion.h"
#include "runtime/hle/dsound/mixer_accumulate.h"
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

// Each step index and a nibble's three magnitude bits give the nibble's
// difference (the step's parts the bits pick, summed as the decoder always
// has) and the next index: one lookup on the decoder's chain instead of the
// step lookup, four masked adds and the index update.
struct StepTable {
  uint32_t entry[(kMaxStepIndex + 1) * 8];  // difference | next index << 16
};

constexpr StepTable MakeStepTable() {
  StepTable t{};
  for (int index = 0; index <= kMaxStepIndex; ++index) {
    for (int bits = 0; bits < 8; ++bits) {
      const int32_t step = kStep[index];
      int32_t diff = step >> 3;
      if (bits & 1) diff += step >> 2;
      if (bits & 2) diff += step >> 1;
      if (bits & 4) diff += step;
      const int next = std::clamp(index + kIndex[bits], 0, kMaxStepIndex);
      t.entry[index * 8 + bits] = static_cast<uint32_t>(diff) | static_cast<uint32_t>(next) << 16;
    }
  }
  return t;
}
constexpr StepTable kStepTable = MakeStepTable();

// One channel's decoder state, a nibble at a time.
struct AdpcmChannel {
  int32_t predictor;
  uint32_t index;

  int16_t Next(uint32_t nibble) {
    const uint32_t e = kStepTable.entry[index * 8 + (nibble & 7)];
    const int32_t diff = static_cast<int32_t>(e & 0xFFFF);
    const int32_t sign = -static_cast<int32_t>((nibble >> 3) & 1);
    predictor = std::clamp(predictor + ((diff ^ sign) - sign), -32768, 32767);
    index = e >> 16;
    return static_cast<int16_t>(predictor);
  }
};

// The largest ADPCM block kept whole: eight channels' headers and nibbles.
constexpr uint32_t kKeptBlockWords = 9 * kAdpcmCacheChannels;

void DecodeBlock(Voice& voice, uint32_t address, int16_t* slot) {
  // The cache keeps at most eight channels; the block's own stride is still
  // its full channel count, but the cache's is the kept count. The kept
  // channels' words are read once into `words`, headers first and then each
  // group of eight nibbles, with the kept count as their stride.
  const uint32_t channels = voice.channels;
  const uint32_t kept = std::min<uint32_t>(channels, kAdpcmCacheChannels);
  uint32_t words[kKeptBlockWords];
  if (kept == channels) {
    guest::ReadBytes(address, words, 36 * size_t{kept});
  } else {
    guest::ReadBytes(address, words, 4 * size_t{kept});
    for (uint32_t group = 0; group < 8; ++group)
      guest::ReadBytes(address + 4 * channels + 4 * group * channels, words + kept * (group + 1),
                       4 * size_t{kept});
  }
  auto start = [&](uint32_t ch) {
    const int16_t first = static_cast<int16_t>(words[ch] & 0xFFFF);
    slot[ch] = first;
    return AdpcmChannel{first, std::min<uint32_t>((words[ch] >> 16) & 0xFF, kMaxStepIndex)};
  };
  // A group's eight nibbles of a channel, lowest first, in one word.
  auto group_of = [&](uint32_t group, uint32_t ch) { return words[kept * (group + 1) + ch]; };
  uint32_t ch = 0;
  // Channels two at a time: their decoders are independent chains, so the
  // processor runs them side by side.
  for (; ch + 1 < kept; ch += 2) {
    AdpcmChannel a = start(ch), b = start(ch + 1);
    uint32_t s = 1;
    for (uint32_t group = 0; group < 8; ++group) {
      uint32_t na = group_of(group, ch), nb = group_of(group, ch + 1);
      for (uint32_t k = 0; k < 8; ++k, ++s, na >>= 4, nb >>= 4) {
        slot[s * kept + ch] = a.Next(na & 0xF);
        slot[s * kept + ch + 1] = b.Next(nb & 0xF);
      }
    }
  }
  if (ch < kept) {
    AdpcmChannel a = start(ch);
    uint32_t s = 1;
    for (uint32_t group = 0; group < 8; ++group) {
      uint32_t na = group_of(group, ch);
      for (uint32_t k = 0; k < 8; ++k, ++s, na >>= 4) slot[s * kept + ch] = a.Next(na & 0xF);
    }
  }
  ++voice.adpcm_decodes;
}

// The slot of the two-block cache holding the block at `address`, decoding
// it into the slot not used last when neither holds it.
const int16_t* CachedBlock(Voice& voice, uint32_t address) {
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
  return voice.blocks[slot];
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

// The largest run of source frames converted at once; a run of output
// frames whose samples spread wider (a short loop wrapping within it) reads
// its samples one by one instead.
constexpr int64_t kSpanFrames = 4 * kChunkFrames + 8;

// Working memory shared by the voices of one block.
struct MixBuffers {
  Taps run;
  float span[2][kSpanFrames];
};

// Mixes one voice into the block a run of output frames at a time: first the
// frames' source positions and fractions, then their samples, then the
// arithmetic for the whole run.
struct VoiceMixer {
  Voice& voice;
  float levels[2][2];
  uint32_t second_channel;
  bool silent;  // the region is unreadable: advance without fetching
  Taps& run;
  float (&span)[2][kSpanFrames];

  // The samples of a frame's four taps, fetched one by one: the same fetches
  // in the same order as a frame at a time, so the ADPCM cache sees the
  // same lookups.
  void Fetch(uint32_t c, const uint32_t bases[4], const bool readable[4],
             const uint64_t frames[4]) {
    for (int k = 0; k < 4; ++k) {
      if (silent || !readable[k]) {
        run.taps[0][k][c] = run.taps[1][k][c] = 0.0f;
        continue;
      }
      const float c0 = Sample(voice, bases[k], frames[k], 0);
      run.taps[0][k][c] = c0;
      run.taps[1][k][c] = second_channel ? Sample(voice, bases[k], frames[k], 1) : c0;
    }
  }

  void Fraction(uint32_t c, int64_t i) {
    // The position is never negative, so its whole part is the truncated i.
    const double p = voice.position;
    const double whole = p >= 0 ? static_cast<double>(i) : std::floor(p);
    run.fraction[c] = static_cast<float>(p - whole);
  }

  void Flush(float* out, bool from_span) {
    if (run.count) Accumulate(run, from_span, second_channel != 0, levels, out);
    run.count = 0;
  }

  // Converts source frames lo .. lo + count - 1 of channels 0 and 1 of a PCM
  // region at `base` into `span`, each sample once.
  void ConvertPcm(uint32_t base, int64_t lo, uint32_t count) {
    const Voice& v = voice;
    const uint32_t at = base + static_cast<uint32_t>(lo * v.block_align);
    if (v.bits_per_sample != 8 && v.block_align == 2 * (second_channel + 1)) {
      // Mono or stereo 16-bit frames side by side: one read of the whole
      // span, then eight samples at a time.
      ReadSpan16(at, count);
      return;
    }
    const uint32_t channel[2] = {0, std::min<uint32_t>(second_channel, v.channels - 1u)};
    const int channels = second_channel ? 2 : 1;
    uint32_t frame = at;
    if (v.bits_per_sample == 8) {
      for (uint32_t j = 0; j < count; ++j, frame += v.block_align)
        for (int ch = 0; ch < channels; ++ch)
          span[ch][j] = (static_cast<int>(guest::Read8(frame + channel[ch])) - 128) * 0.0078125f;
    } else {
      for (uint32_t j = 0; j < count; ++j, frame += v.block_align)
        for (int ch = 0; ch < channels; ++ch)
          span[ch][j] =
              static_cast<int16_t>(guest::Read16(frame + 2 * channel[ch])) * (1.0f / 32768.0f);
    }
  }

  void ReadSpan16(uint32_t at, uint32_t count) {
    int16_t raw[2 * kSpanFrames + 8];
    const uint32_t stride = second_channel ? 2 : 1;
    guest::ReadBytes(at, raw, size_t{count} * 2 * stride);
    FromInt16(raw, stride, 0, count);
  }

  // `count` frames of 16-bit samples, `stride` samples a frame with channels
  // 0 and 1 first, into `span` from index `to`; mono and stereo frames eight
  // and four at a time.
  void FromInt16(const int16_t* raw, uint32_t stride, uint32_t to, uint32_t count) {
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    float* left = span[0] + to;
    float* right = span[1] + to;
    uint32_t j = 0;
    if (stride == 1) {
      for (; j + 8 <= count; j += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + j));
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(left + j, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(left + j + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
      }
    } else if (stride == 2 && second_channel) {
      for (; j + 4 <= count; j += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * j));
        const __m128i l = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        const __m128i r = _mm_srai_epi32(v, 16);
        _mm_storeu_ps(left + j, _mm_mul_ps(_mm_cvtepi32_ps(l), scale));
        _mm_storeu_ps(right + j, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
      }
    }
    for (; j < count; ++j) {
      left[j] = raw[j * stride] * (1.0f / 32768.0f);
      if (second_channel) right[j] = raw[j * stride + 1] * (1.0f / 32768.0f);
    }
  }

  // The ADPCM form: the cache lookups that the run's taps would make one by
  // one are made here in the same order (a frame whose four taps lie in the
  // block just used would change nothing, so it makes none), and each block
  // looked up is copied from its slot into `span` once.
  void ConvertAdpcm(uint32_t base, int64_t lo, int64_t hi, const int64_t* first) {
    Voice& v = voice;
    const uint32_t kept = std::min<uint32_t>(v.channels, kAdpcmCacheChannels);
    const uint32_t block_bytes = kAdpcmBytesPerChannel * v.channels;
    const int64_t first_block = lo / kAdpcmFrames;
    bool copied[kSpanFrames / kAdpcmFrames + 2] = {};
    auto look_up = [&](int64_t block) {
      const int16_t* slot = CachedBlock(v, base + static_cast<uint32_t>(block * block_bytes));
      bool& done = copied[block - first_block];
      if (done) return;
      done = true;
      const int64_t from = std::max(lo, block * kAdpcmFrames);
      const int64_t to = std::min(hi, block * kAdpcmFrames + kAdpcmFrames - 1);
      FromInt16(slot + (from - block * kAdpcmFrames) * kept, kept, static_cast<uint32_t>(from - lo),
                static_cast<uint32_t>(to - from + 1));
    };
    for (uint32_t c = 0; c < run.count; ++c) {
      const int64_t b0 = first[c] / kAdpcmFrames, b3 = (first[c] + 3) / kAdpcmFrames;
      if (c > 0 && b0 == b3 && copied[b0 - first_block] &&
          v.block_tag[v.last_block] == base + static_cast<uint32_t>(b0 * block_bytes))
        continue;
      for (int64_t k = 0; k < 4; ++k) look_up((first[c] + k) / kAdpcmFrames);
    }
  }
};

// The region a buffer plays, in frames: the loop while looping, else the
// play region.
struct Region {
  int64_t start, end;
  // Frames from here to `last_inner` read source frames i - 1 .. i + 2
  // without reaching past either end; the others follow the edge rules.
  int64_t inner, last_inner;
};

// Output frames whose source frame is inner, from v.position on: the first
// source frame each reads (into `prev`) and its fraction. Stops at the first
// frame that is not inner, after a run's worth, or where the run's samples
// would spread wider than one conversion. Returns the count.
uint32_t InnerRun(VoiceMixer& mixer, const Region& r, uint32_t frames, double step, int64_t* prev) {
  Voice& v = mixer.voice;
  if (v.data == 0) return 0;
  double p = v.position;
  const int64_t i0 = static_cast<int64_t>(p);
  const int64_t last = std::min(r.last_inner, i0 + kSpanFrames - 4);
  const uint32_t most = std::min(frames, kChunkFrames);
  uint32_t c = 0;
  for (; c < most; ++c) {
    const int64_t i = static_cast<int64_t>(p);
    if (i < r.inner || i > last) break;
    prev[c] = i - 1;
    // Inner frames lie past 0, so the position's whole part is i.
    mixer.run.fraction[c] = static_cast<float>(p - static_cast<double>(i));
    p += step;
  }
  v.position = p;
  return c;
}

// Frames up to the next inner one, each by the edge rules and its samples
// fetched one by one. Sets `ended` when the buffer stops or has no data.
uint32_t EdgeRun(VoiceMixer& mixer, const Region& r, uint32_t base, uint32_t frames, double step,
                 bool& ended) {
  Voice& v = mixer.voice;
  Taps& run = mixer.run;
  const uint32_t bases[4] = {base, base, base, base};
  const bool readable[4] = {true, true, true, true};
  const uint32_t most = std::min(frames, kChunkFrames);
  run.count = 0;
  while (run.count < most) {
    int64_t i = static_cast<int64_t>(v.position);
    if (v.data != 0 && i >= r.inner && i <= r.last_inner) break;
    if (i >= r.end) {
      if (!v.looping || r.end <= r.start) {
        v.playing = 0;
        v.position = 0;
        ended = true;
        break;
      }
      v.position = r.start + std::fmod(v.position - r.start, static_cast<double>(r.end - r.start));
      i = static_cast<int64_t>(v.position);
    }
    if (v.data == 0) {
      ended = true;
      break;
    }
    int64_t prev, next, after;
    if (v.looping) {
      const int64_t span = r.end - r.start;
      auto wrap = [&](int64_t k) { return k >= r.end ? r.start + (k - r.end) % span : k; };
      prev = i <= r.start ? r.end - 1 : wrap(i - 1);
      next = wrap(i + 1);
      after = wrap(i + 2);
    } else {
      prev = std::max<int64_t>(i - 1, 0);
      next = std::min(i + 1, r.end - 1);
      after = std::min(i + 2, r.end - 1);
    }
    const uint64_t taps[4] = {static_cast<uint64_t>(prev), static_cast<uint64_t>(i),
                              static_cast<uint64_t>(next), static_cast<uint64_t>(after)};
    const uint32_t c = run.count++;
    mixer.Fetch(c, bases, readable, taps);
    mixer.Fraction(c, i);
    v.position += step;
  }
  return run.count;
}

void MixBuffer(VoiceMixer& mixer, float* out, uint32_t n, double step) {
  Voice& v = mixer.voice;
  Region r{0, static_cast<int64_t>(FramesOf(v, v.play_bytes)), 0, 0};
  if (v.looping) {
    r.start = static_cast<int64_t>(FramesOf(v, v.loop_start));
    r.end = static_cast<int64_t>(FramesOf(v, v.loop_start + v.loop_bytes));
  }
  r.inner = v.looping ? r.start + 1 : 1;
  r.last_inner = r.end - 3;
  const uint32_t base = v.data + v.play_start;
  if (v.data != 0 &&
      !guest::CheckRange(base, ReadExtent(v, std::max<int64_t>(r.end, 0)), "dsound sample data")) {
    mixer.silent = true;
  }
  Taps& run = mixer.run;
  int64_t prev[kChunkFrames];
  uint32_t t = 0;
  bool ended = false;
  // Runs of inner frames convert their samples once and mix from the span;
  // the frames between them (a loop's seam, a buffer's ends) go one by one.
  while (t < n && !ended) {
    const uint32_t count = InnerRun(mixer, r, n - t, step, prev);
    if (count == 0) {
      t += EdgeRun(mixer, r, base, n - t, step, ended);
      mixer.Flush(out + 2 * (t - run.count), false);
      continue;
    }
    run.count = count;
    const int64_t lo = prev[0], hi = prev[count - 1] + 3;
    if (mixer.silent) {
      std::fill_n(mixer.span[0], hi - lo + 1, 0.0f);
      std::fill_n(mixer.span[1], hi - lo + 1, 0.0f);
    } else if (v.format_tag == kTagAdpcm) {
      mixer.ConvertAdpcm(base, lo, hi, prev);
    } else {
      mixer.ConvertPcm(base, lo, static_cast<uint32_t>(hi - lo + 1));
    }
    run.span[0] = mixer.span[0];
    run.span[1] = mixer.span[1];
    for (uint32_t c = 0; c < count; ++c) run.first[c] = static_cast<int32_t>(prev[c] - lo);
    t += count;
    mixer.Flush(out + 2 * (t - count), true);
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

// Streams fetch each frame's samples as they go: a frame may reach into the
// next packet, and finished packets leave the queue between frames.
void MixStream(VoiceMixer& mixer, float* out, uint32_t n, double step) {
  Voice& v = mixer.voice;
  Taps& run = mixer.run;
  run.count = 0;
  uint32_t run_start = 0;
  auto flush = [&](uint32_t t) {
    mixer.Flush(out + 2 * run_start, false);
    run_start = t;
  };
  for (uint32_t t = 0; t < n; ++t) {
    if (run.count == kChunkFrames) flush(t);
    if (v.packets.empty()) {
      RunDry(v);
      return flush(t);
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
        return flush(t);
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
    const uint32_t c = run.count++;
    mixer.Fetch(c, bases, readable, frames);
    mixer.Fraction(c, i);
    v.position += step;
  }
  flush(n);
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
  const int16_t* slot = CachedBlock(voice, address);
  const uint32_t kept = std::min<uint32_t>(voice.channels, kAdpcmCacheChannels);
  channel = std::min(channel, kept - 1);
  return slot[(frame % kAdpcmFrames) * kept + channel] * (1.0f / 32768.0f);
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
  // The run and span buffers serve every voice in turn; their contents are
  // written before they are read.
  MixBuffers buffers;
  for (auto& [object, voice] : g_voices) {
    if (voice.paused || voice.held) continue;
    if (!voice.is_stream && !voice.playing) continue;
    VoiceMixer mixer{voice, {}, voice.channels > 1 ? 1u : 0u, false, buffers.run, buffers.span};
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
