#include "runtime/hle/dsound/mixer_adpcm.h"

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
  uint8_t next[(kMaxStepIndex + 1) * 16];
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
          static_cast<uint8_t>(std::clamp(index + kIndex[nibble], 0, kMaxStepIndex));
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
    const uint32_t at = index * 16 + nibble;
    predictor = std::clamp(predictor + kStepTable.diff[at], -32768, 32767);
    index = kStepTable.next[at];
    return static_cast<int16_t>(predictor);
  }
};

// A block's kept channels as words: their headers, then each group of eight
// nibbles per channel, `kept` words a row.
constexpr uint32_t kGroups = 8;
constexpr uint32_t kBlockWords = (kGroups + 1) * kAdpcmCacheChannels;

// One channel of one block.
struct Lane {
  const uint32_t* words;  // the block's kept words, offset to this channel
  int16_t* out;           // the block's output, offset to this channel
};

// N lanes side by side, every step of each in turn.
template <unsigned N>
void DecodeLanes(const Lane* lanes, uint32_t kept) {
  AdpcmChannel state[N];
  for (unsigned j = 0; j < N; ++j) {
    const uint32_t header = lanes[j].words[0];
    const int16_t first = static_cast<int16_t>(header & 0xFFFF);
    lanes[j].out[0] = first;
    state[j] = {first, std::min<uint32_t>((header >> 16) & 0xFF, kMaxStepIndex)};
  }
  for (uint32_t group = 0; group < kGroups; ++group) {
    uint32_t nibbles[N];
#pragma GCC unroll 4
    for (unsigned j = 0; j < N; ++j) nibbles[j] = lanes[j].words[kept * (group + 1)];
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t at = (group * 8 + k + 1) * kept;
#pragma GCC unroll 4
      for (unsigned j = 0; j < N; ++j) {
        lanes[j].out[at] = state[j].Next(nibbles[j] & 0xF);
        nibbles[j] >>= 4;
      }
    }
  }
}

}  // namespace

void DecodeAdpcmBlocks(const Voice& voice, const uint32_t* addresses, int16_t* const* outs,
                       uint32_t count) {
  // The cache keeps at most eight channels; a block's own stride is still its
  // full channel count, but the output's is the kept count.
  const uint32_t channels = voice.channels;
  const uint32_t kept = std::min<uint32_t>(channels, kAdpcmCacheChannels);
  constexpr uint32_t kBatch = 4;  // blocks read and decoded together
  uint32_t words[kBatch][kBlockWords];
  Lane lanes[kBatch * kAdpcmCacheChannels];
  for (uint32_t first = 0; first < count; first += kBatch) {
    const uint32_t blocks = std::min(kBatch, count - first);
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
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) DecodeLanes<4>(lanes + j, kept);
    switch (n - j) {
      case 3:
        DecodeLanes<3>(lanes + j, kept);
        break;
      case 2:
        DecodeLanes<2>(lanes + j, kept);
        break;
      case 1:
        DecodeLanes<1>(lanes + j, kept);
        break;
    }
  }
}

}  // namespace dsound
