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
#include "runtime/hle/dsound/mixer_adpcm.h"
#include "runtime/hle/dsound/mixer_positions.h"
#include "runtime/hle/dsound/state.h"
#include "runtime/hle/dsound/voice_setup.h"

namespace dsound {

namespace {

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
  DecodeAdpcmBlocks(voice, &address, &slot, 1);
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
      // A maximum distance of 0 or below leaves nothing to divide by: the
      // level stays whole rather than becoming a NaN that would silence the
      // whole block.
      const float reach = std::min(hi, d);
      if (reach > 0.0f) a = lo / reach;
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
// frames ends where its samples would spread wider (a voice stepping more
// than four source frames a frame).
constexpr int64_t kSpanFrames = 4 * kChunkFrames + 8;

// The most ADPCM blocks one span reaches into.
constexpr uint32_t kSpanBlocks = kSpanFrames / kAdpcmFrames + 2;

// Working memory shared by the voices of one block.
struct MixBuffers {
  Taps run;
  float span[2][kSpanFrames];
  int16_t decoded[kSpanBlocks][kAdpcmSamples * kAdpcmCacheChannels];
};

// The first index in [from, to) of the ascending `values` whose value is at
// least `value`, or `to`. The values of a run grow about evenly, so the
// index is guessed in proportion and then settled by a short walk.
uint32_t FirstAtLeast(const int32_t* values, uint32_t from, uint32_t to, int64_t value) {
  if (from >= to || values[to - 1] < value) return to;
  if (values[from] >= value) return from;
  const int64_t spread = int64_t{values[to - 1]} - values[from];  // above 0 here
  uint32_t c = from + static_cast<uint32_t>((value - values[from]) * (to - 1 - from) / spread);
  while (c > from && values[c - 1] >= value) --c;
  while (values[c] < value) ++c;
  return c;
}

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
  int16_t (&decoded)[kSpanBlocks][kAdpcmSamples * kAdpcmCacheChannels];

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

  // The ADPCM form, for a run whose source frames only move forward: the
  // cache lookups that the run's taps would make one by one are followed
  // here on the cache's tags alone, in the same order (a lookup of the block
  // just looked up changes nothing, so it is left out). The blocks those
  // lookups would decode are then decoded together, each block's frames are
  // converted into `span` once, and the cache ends as the lookups leave it.
  void ConvertAdpcm(uint32_t base, int64_t lo, int64_t hi) {
    Voice& v = voice;
    const uint32_t kept = std::min<uint32_t>(v.channels, kAdpcmCacheChannels);
    const uint32_t block_bytes = kAdpcmBytesPerChannel * v.channels;
    const int64_t first_block = lo / kAdpcmFrames;
    auto address_of = [&](int64_t block) {
      return base + static_cast<uint32_t>(block * block_bytes);
    };
    // Where each block's samples come from: a slot as the run found it, or
    // this run's decode.
    constexpr int8_t kUnused = -1, kDecoded = 2;  // else the slot, 0 or 1
    int8_t source[kSpanBlocks];
    std::fill_n(source, kSpanBlocks, kUnused);
    int64_t tag[2] = {v.block_tag[0], v.block_tag[1]};
    int64_t holds[2] = {-1, -1};  // the block a slot was given in this run
    uint32_t last = v.last_block;
    uint32_t to_decode[kSpanBlocks];
    int16_t* outs[kSpanBlocks];
    uint32_t decodes = 0;
    auto look_up = [&](int64_t block) {
      const int64_t address = address_of(block);
      uint32_t s;
      if (tag[0] == address) {
        s = 0;
      } else if (tag[1] == address) {
        s = 1;
      } else {
        s = last == 0 ? 1 : 0;
        tag[s] = address;
        holds[s] = block;
        to_decode[decodes] = static_cast<uint32_t>(address);
        outs[decodes++] = decoded[block - first_block];
      }
      last = s;
      int8_t& from = source[block - first_block];
      if (from == kUnused) from = holds[s] == block ? kDecoded : static_cast<int8_t>(s);
    };
    // Source frames here are never negative and only move forward, so the
    // lookups happen where a frame's last tap enters a new block: the frames
    // between are skipped by a search.
    const uint64_t from = static_cast<uint64_t>(lo);
    uint64_t previous = UINT64_MAX;
    uint32_t c = 0;
    while (c < run.count) {
      const uint64_t f = from + static_cast<uint32_t>(run.first[c]);
      const uint64_t b0 = f / kAdpcmFrames, b3 = (f + 3) / kAdpcmFrames;
      if (b0 != previous) look_up(static_cast<int64_t>(b0));
      if (b3 != b0) look_up(static_cast<int64_t>(b3));
      previous = b3;
      // The first frame whose last tap lies past block b3.
      const int64_t next = static_cast<int64_t>((b3 + 1) * kAdpcmFrames - 3 - from);
      c = FirstAtLeast(run.first, c + 1, run.count, next);
    }
    DecodeAdpcmBlocks(v, to_decode, outs, decodes);
    for (int64_t block = first_block; block * kAdpcmFrames <= hi; ++block) {
      const int8_t from = source[block - first_block];
      if (from == kUnused) continue;
      const int16_t* samples = from == kDecoded ? decoded[block - first_block] : v.blocks[from];
      const int64_t start = std::max(lo, block * kAdpcmFrames);
      const int64_t end = std::min(hi, block * kAdpcmFrames + kAdpcmFrames - 1);
      FromInt16(samples + (start - block * kAdpcmFrames) * kept, kept,
                static_cast<uint32_t>(start - lo), static_cast<uint32_t>(end - start + 1));
    }
    for (uint32_t s = 0; s < 2; ++s) {
      if (holds[s] < 0) continue;
      std::copy_n(decoded[holds[s] - first_block], kAdpcmSamples * kept, v.blocks[s]);
      v.block_tag[s] = tag[s];
    }
    v.last_block = last;
    v.adpcm_decodes += decodes;
  }
};

// The region a buffer plays, in frames: the loop while looping, else the
// play region. A loop with no frames in it has nothing to repeat: the
// buffer plays up to its end and stops there, as a buffer that does not
// loop.
struct Region {
  int64_t start, end;
  bool wraps;  // looping over a loop of at least one frame
  // Frames from here to `last_inner` read source frames i - 1 .. i + 2
  // without reaching past either end; the others follow the edge rules.
  int64_t inner, last_inner;
};

// Output frames whose source frame is inner, from v.position on: each one's
// fraction, and its first source frame counted from the run's first (in
// run.first). Stops at the first frame that is not inner, after a run's
// worth, or where the run's samples would spread wider than one conversion.
// Returns the count; `lo` receives the run's first source frame.
uint32_t InnerRun(VoiceMixer& mixer, const Region& r, uint32_t frames, double step, int64_t& lo) {
  Voice& v = mixer.voice;
  if (v.data == 0) return 0;
  const double p = v.position;
  const int64_t i0 = static_cast<int64_t>(p);
  // Positions only grow, so when the first frame is inner, the run is the
  // frames up to the first whose whole part passes `last`.
  if (i0 < r.inner || i0 > r.last_inner) return 0;
  const int64_t last = std::min(r.last_inner, i0 + kSpanFrames - 4);
  const uint32_t most = std::min(frames, kChunkFrames);
  Taps& run = mixer.run;
  lo = i0 - 1;
  if (last < INT32_MAX)
    return RunPositions(p, step, most, last, i0, run.first, run.fraction, v.position);
  uint32_t count = 0;
  double q = p;
  for (; count < most; ++count, q += step) {
    const int64_t i = static_cast<int64_t>(q);
    if (i > last) break;
    run.first[count] = static_cast<int32_t>(i - i0);
    run.fraction[count] = static_cast<float>(q - static_cast<double>(i));
  }
  v.position = q;
  return count;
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
      if (!r.wraps) {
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
    if (r.wraps) {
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
  Region r{0, static_cast<int64_t>(FramesOf(v, v.play_bytes)), false, 0, 0};
  if (v.looping) {
    r.start = static_cast<int64_t>(FramesOf(v, v.loop_start));
    r.end = static_cast<int64_t>(FramesOf(v, v.loop_start + v.loop_bytes));
    r.wraps = r.end > r.start;
  }
  r.inner = r.wraps ? r.start + 1 : 1;
  r.last_inner = r.end - 3;
  const uint32_t base = v.data + v.play_start;
  if (v.data != 0 &&
      !guest::CheckRange(base, ReadExtent(v, std::max<int64_t>(r.end, 0)), "dsound sample data")) {
    mixer.silent = true;
  }
  Taps& run = mixer.run;
  uint32_t t = 0;
  bool ended = false;
  // Runs of inner frames convert their samples once and mix from the span;
  // the frames between them (a loop's seam, a buffer's ends) go one by one.
  while (t < n && !ended) {
    int64_t lo = 0;
    const uint32_t count = InnerRun(mixer, r, n - t, step, lo);
    if (count == 0) {
      t += EdgeRun(mixer, r, base, n - t, step, ended);
      mixer.Flush(out + 2 * (t - run.count), false);
      continue;
    }
    run.count = count;
    const int64_t hi = lo + run.first[count - 1] + 3;
    if (mixer.silent) {
      std::fill_n(mixer.span[0], hi - lo + 1, 0.0f);
      std::fill_n(mixer.span[1], hi - lo + 1, 0.0f);
    } else if (v.format_tag == kTagAdpcm) {
      mixer.ConvertAdpcm(base, lo, hi);
    } else {
      mixer.ConvertPcm(base, lo, static_cast<uint32_t>(hi - lo + 1));
    }
    run.span[0] = mixer.span[0];
    run.span[1] = mixer.span[1];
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
  // written before they are read, and the lock keeps them to one block.
  static MixBuffers s_buffers;
  MixBuffers& buffers = s_buffers;
  for (auto& [object, voice] : g_voices) {
    if (voice.paused || voice.held) continue;
    if (!voice.is_stream && !voice.playing) continue;
    VoiceMixer mixer{
        voice, {}, voice.channels > 1 ? 1u : 0u, false, buffers.run, buffers.span, buffers.decoded};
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
