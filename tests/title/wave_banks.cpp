/*
 * Builds small wave banks in memory for tests. Tone synthesises fading sine samples, and WaveBank
 * packs a list of such sounds into one byte buffer, filling header, bank data, entry table and
 * samples in that order.
 */
#include "tests/title/wave_banks.h"

#include <cmath>
#include <cstring>

namespace title {

namespace {

constexpr uint32_t kHeader = 64, kBankData = 64, kEntrySize = 24, kAlignment = 4;
constexpr uint32_t kPcm16 = 1u << 31, kMono = 1u << 2;

void Put(Bytes& b, size_t at, uint32_t v) {
  std::memcpy(&b[at], &v, 4);
}

}  // namespace

Bytes WaveBank(const std::vector<Wave>& waves) {
  const uint32_t n = static_cast<uint32_t>(waves.size());
  const uint32_t data_block = kHeader, table = data_block + kBankData;
  // Two waves of 4 and 6 samples put the table at 128 and the samples at 176, in a buffer of 196
  // bytes.
  const uint32_t wave_data = table + n * kEntrySize;
  uint32_t total = 0;
  for (const Wave& w : waves) total += static_cast<uint32_t>(2 * w.samples.size());
  Bytes b(wave_data + total, 0);
  std::memcpy(&b[0], "WBND", 4);
  Put(b, 8, data_block);
  Put(b, 16, table);
  Put(b, 20, n * kEntrySize);
  Put(b, 32, wave_data);
  Put(b, data_block + 4, n);
  Put(b, data_block + 24, kEntrySize);
  Put(b, data_block + 32, kAlignment);
  uint32_t offset = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Wave& w = waves[i];
    const uint32_t bytes = static_cast<uint32_t>(2 * w.samples.size());
    const uint32_t entry = table + i * kEntrySize;
    // The rate starts at bit 5, so it must stay below 1 << 26 to leave bit 31 alone.
    Put(b, entry + 4, kPcm16 | w.rate << 5 | kMono);
    Put(b, entry + 8, offset);
    Put(b, entry + 12, bytes);
    std::memcpy(&b[wave_data + offset], w.samples.data(), bytes);
    offset += bytes;
  }
  return b;
}

Wave Tone(uint32_t frequency, uint32_t milliseconds) {
  Wave w;
  const uint32_t count = w.rate * milliseconds / 1000;
  for (uint32_t i = 0; i < count; ++i) {
    // Falls from 1 towards 1 / count; the 12000 peak stays within int16_t.
    const double fade = 1.0 - static_cast<double>(i) / count;
    const double phase = 2.0 * M_PI * frequency * i / w.rate;
    w.samples.push_back(static_cast<int16_t>(12000.0 * fade * std::sin(phase)));
  }
  return w;
}

}  // namespace title
