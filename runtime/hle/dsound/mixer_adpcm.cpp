#include "runtime/hle/dsound/mixer_adpcm.h"

#include <emmintrin.h>

#include <algorithm>

#include "runtime/cpu/guest_memory.h"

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

// For each step index and nibble: the signed difference the nibble adds
// (the step's parts its bits pick, summed as the decoder always has) and
// the next step index. Two lookups side by side take the place of the step
// lookup, four masked adds, the sign and the index update.
struct StepTable {
  int32_t diff[(kMaxStepIndex + 1) * 16];
  uint16_t next[(kMaxStepIndex + 1) * 16];  // the next index times 16: its row
};

constexpr StepTable MakeStepTable() {
  StepTable t{};
  for (int index = 0; index <= kMaxStepIndex; ++index) {
    for (int nibble = 0; nibble < 16; ++nibble) {
      const int32_t step = kStep[index];
      int32_t diff = step >> 3;
      if (nibble & 1) diff += step >> 2;
      if (nibble & 2) diff += step >> 1;
      if (nibble & 4) diff += step;
      t.diff[index * 16 + nibble] = nibble & 8 ? -diff : diff;
      t.next[index * 16 + nibble] =
          static_cast<uint16_t>(16 * std::clamp(index + kIndex[nibble], 0, kMaxStepIndex));
    }
  }
  return t;
}
constexpr StepTable kStepTable = MakeStepTable();

// A block's kept channels as words: their headers, then each group of eight
// nibbles per channel, `kept` words a row.
constexpr uint32_t kGroups = 8;
constexpr uint32_t kBlockWords = (kGroups + 1) * kAdpcmCacheChannels;

// Channels decoded together: each is one lane of the predictor registers.
constexpr uint32_t kLanes = 8;

// One channel of one block.
struct Lane {
  const uint32_t* words;  // the block's kept words, offset to this channel
  int16_t* out;           // the block's output, offset to this channel
};

// The decoder in two passes. First each lane's step indices, a chain of
// table lookups, giving every nibble's signed difference; four lanes side by
// side, so that their chains overlap. Then the predictors of all lanes at
// once: each difference added and the sum clamped to 16 bits, which is what
// a saturating pack does.
struct Decoder {
  alignas(16) int32_t diff[kAdpcmSamples][kLanes];
  alignas(16) int16_t sample[kAdpcmSamples][kLanes];

  template <unsigned N>
  void Differences(const Lane* lanes, uint32_t first, uint32_t kept) {
    uint32_t row[N];
    for (unsigned j = 0; j < N; ++j)
      row[j] = 16 * std::min<uint32_t>((lanes[j].words[0] >> 16) & 0xFF, kMaxStepIndex);
    for (uint32_t group = 0; group < kGroups; ++group) {
      uint32_t nibbles[N];
#pragma GCC unroll 4
      for (unsigned j = 0; j < N; ++j) nibbles[j] = lanes[j].words[kept * (group + 1)];
      for (uint32_t k = 0; k < 8; ++k) {
        int32_t* d = diff[group * 8 + k + 1] + first;
#pragma GCC unroll 4
        for (unsigned j = 0; j < N; ++j) {
          const uint32_t at = row[j] + (nibbles[j] & 0xF);
          d[j] = kStepTable.diff[at];
          row[j] = kStepTable.next[at];
          nibbles[j] >>= 4;
        }
      }
    }
  }

  void Predictors(const Lane* lanes, uint32_t n) {
    alignas(16) int16_t start[kLanes] = {};
    for (uint32_t j = 0; j < n; ++j) start[j] = static_cast<int16_t>(lanes[j].words[0] & 0xFFFF);
    __m128i p16 = _mm_load_si128(reinterpret_cast<const __m128i*>(start));
    _mm_store_si128(reinterpret_cast<__m128i*>(sample[0]), p16);
    for (uint32_t s = 1; s < kAdpcmSamples; ++s) {
      const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(p16, p16), 16);
      const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(p16, p16), 16);
      const __m128i* d = reinterpret_cast<const __m128i*>(diff[s]);
      p16 = _mm_packs_epi32(_mm_add_epi32(low, _mm_load_si128(d)),
                            _mm_add_epi32(high, _mm_load_si128(d + 1)));
      _mm_store_si128(reinterpret_cast<__m128i*>(sample[s]), p16);
    }
  }

  void Decode(const Lane* lanes, uint32_t n, uint32_t kept) {
    // Lanes past n are added up all the same: give them nothing to add.
    for (uint32_t s = 1; s < kAdpcmSamples && n < kLanes; ++s)
      std::fill(diff[s] + n, diff[s] + kLanes, 0);
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) Differences<4>(lanes + j, j, kept);
    switch (n - j) {
      case 3:
        Differences<3>(lanes + j, j, kept);
        break;
      case 2:
        Differences<2>(lanes + j, j, kept);
        break;
      case 1:
        Differences<1>(lanes + j, j, kept);
        break;
    }
    Predictors(lanes, n);
    if (kept == 1) return SpreadMono(lanes, n);
    if (kept == 2) return SpreadStereo(lanes, n);
    for (uint32_t lane = 0; lane < n; ++lane) {
      int16_t* out = lanes[lane].out;
      for (uint32_t s = 0; s < kAdpcmSamples; ++s) out[s * kept] = sample[s][lane];
    }
  }

  // Lane j's samples into its block, eight at a time: a transpose of eight
  // rows of eight lanes.
  void SpreadMono(const Lane* lanes, uint32_t n) {
    auto row = [&](uint32_t s) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(sample[s]));
    };
    uint32_t s = 0;
    for (; s + 8 <= kAdpcmSamples; s += 8) {
      __m128i t[8], u[8], v[8];
      for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm_unpacklo_epi16(row(s + 2 * k), row(s + 2 * k + 1));
        t[2 * k + 1] = _mm_unpackhi_epi16(row(s + 2 * k), row(s + 2 * k + 1));
      }
      for (int k = 0; k < 2; ++k) {
        u[4 * k] = _mm_unpacklo_epi32(t[4 * k], t[4 * k + 2]);
        u[4 * k + 1] = _mm_unpackhi_epi32(t[4 * k], t[4 * k + 2]);
        u[4 * k + 2] = _mm_unpacklo_epi32(t[4 * k + 1], t[4 * k + 3]);
        u[4 * k + 3] = _mm_unpackhi_epi32(t[4 * k + 1], t[4 * k + 3]);
      }
      for (int k = 0; k < 4; ++k) {
        v[2 * k] = _mm_unpacklo_epi64(u[k], u[k + 4]);
        v[2 * k + 1] = _mm_unpackhi_epi64(u[k], u[k + 4]);
      }
      for (uint32_t lane = 0; lane < n; ++lane)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[lane].out + s), v[lane]);
    }
    for (; s < kAdpcmSamples; ++s)
      for (uint32_t lane = 0; lane < n; ++lane) lanes[lane].out[s] = sample[s][lane];
  }

  // A stereo block's two lanes side by side are its frame: four frames of
  // four blocks at a time, a transpose of 32-bit pairs.
  void SpreadStereo(const Lane* lanes, uint32_t n) {
    auto row = [&](uint32_t s) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(sample[s]));
    };
    uint32_t s = 0;
    for (; s + 4 <= kAdpcmSamples; s += 4) {
      const __m128i a = _mm_unpacklo_epi32(row(s), row(s + 1));
      const __m128i b = _mm_unpacklo_epi32(row(s + 2), row(s + 3));
      const __m128i c = _mm_unpackhi_epi32(row(s), row(s + 1));
      const __m128i d = _mm_unpackhi_epi32(row(s + 2), row(s + 3));
      const __m128i blocks[4] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                                 _mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d)};
      for (uint32_t lane = 0; lane < n; lane += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[lane].out + 2 * s), blocks[lane / 2]);
    }
    for (; s < kAdpcmSamples; ++s)
      for (uint32_t lane = 0; lane < n; ++lane) lanes[lane].out[2 * s] = sample[s][lane];
  }
};

}  // namespace

void DecodeAdpcmBlocks(const Voice& voice, const uint32_t* addresses, int16_t* const* outs,
                       uint32_t count) {
  // The cache keeps at most eight channels; a block's own stride is still its
  // full channel count, but the output's is the kept count.
  const uint32_t channels = voice.channels;
  const uint32_t kept = std::min<uint32_t>(channels, kAdpcmCacheChannels);
  // Blocks read and decoded together: as many as give eight lanes or fewer.
  const uint32_t batch = std::max<uint32_t>(1, kLanes / kept);
  uint32_t words[kLanes][kBlockWords];
  Lane lanes[kLanes];
  Decoder decoder;
  // The blocks lie apart from what was read last; ask for all of them first
  // rather than wait on each in turn.
  for (uint32_t b = 0; b < count; ++b) {
    const char* at = reinterpret_cast<const char*>(guest::Host(addresses[b]));
    for (uint32_t line = 0; line < kAdpcmBytesPerChannel * channels && line < 4 * 64; line += 64)
      _mm_prefetch(at + line, _MM_HINT_T0);
  }
  for (uint32_t first = 0; first < count; first += batch) {
    const uint32_t blocks = std::min(batch, count - first);
    uint32_t n = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
      const uint32_t address = addresses[first + b];
      // Mono and stereo blocks are read with copies of fixed size.
      if (channels == 1) {
        guest::ReadBytes(address, words[b], kAdpcmBytesPerChannel);
      } else if (channels == 2) {
        guest::ReadBytes(address, words[b], 2 * kAdpcmBytesPerChannel);
      } else if (kept == channels) {
        guest::ReadBytes(address, words[b], size_t{kAdpcmBytesPerChannel} * kept);
      } else {
        guest::ReadBytes(address, words[b], 4 * size_t{kept});
        for (uint32_t group = 0; group < kGroups; ++group)
          guest::ReadBytes(address + 4 * channels * (group + 1), words[b] + kept * (group + 1),
                           4 * size_t{kept});
      }
      for (uint32_t ch = 0; ch < kept; ++ch) lanes[n++] = {words[b] + ch, outs[first + b] + ch};
    }
    decoder.Decode(lanes, n, kept);
  }
}

}  // namespace dsound
