#include "runtime/gpu/shaders/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Counting(int n) {
  std::vector<uint8_t> bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// Values computed apart from this code, with the algorithm written out in
// 128-bit integer arithmetic.
TEST(Hash, GoldensCoverEveryTailShape) {
  struct Case {
    int size;
    unsigned long long expected;
  } cases[] = {
      {0, 0x65c9baff1f964c07ull},   // no data: fold(seed, K2)
      {8, 0xdf0c06da7653d088ull},   // no 16-byte step, the tail word read twice
      {12, 0xc0526b7d638241f0ull},  // an 8..15-byte tail reads overlapping words
      {20, 0x9110d59905410467ull},  // one step, then a 4-byte tail zero-extended
      {32, 0x36d770bdcef1a2faull},  // two steps, no tail
  };
  for (const Case& c : cases) {
    auto bytes = Counting(c.size);
    EXPECT_EQ(gpu::Hash(bytes.data(), c.size, gpu::kHashSeed), c.expected) << c.size << " bytes";
  }
}

TEST(Hash, EveryByteAndTheSeedMatter) {
  auto bytes = Counting(20);
  const auto base = gpu::Hash(bytes.data(), 20, gpu::kHashSeed);
  for (int i = 0; i < 20; ++i) {
    auto changed = bytes;
    changed[i] ^= 1;
    EXPECT_NE(gpu::Hash(changed.data(), 20, gpu::kHashSeed), base) << "byte " << i;
  }
  EXPECT_NE(gpu::Hash(bytes.data(), 20, gpu::kHashSeed + 1), base);
  // The size is part of the hash: a trailing zero byte is not ignored.
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_NE(gpu::Hash(longer.data(), 21, gpu::kHashSeed), base);
}

}  // namespace
