/*
 * Hashes a byte stream in 64-byte blocks, keeping the running state in the caller's buffer between
 * calls. ShaInit must come first, then any number of ShaUpdate calls, then ShaFinal; the last two
 * load the buffer into a local struct, work on that and store it back. Update does the buffering
 * for data and padding alike, and Compress folds each full block into the five chaining words.
 */
#include "runtime/kernel/crypto/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace crypto {

namespace {

struct ShaState {
  uint32_t h[5];
  uint32_t unused;
  // Total bytes hashed; modulo 64 it also tells how much of block is filled, so no separate fill
  // count is kept.
  uint64_t count;
  unsigned char block[kShaBlockSize];
};
static_assert(sizeof(ShaState) == kShaStateSize);

// The state lives in caller memory with no alignment promise, so it is
// copied in and out rather than cast.
ShaState Load(const void* state) {
  ShaState s;
  std::memcpy(&s, state, sizeof s);
  return s;
}

void Store(void* state, const ShaState& s) {
  std::memcpy(state, &s, sizeof s);
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void Compress(uint32_t h[5], const unsigned char* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = BigEndian32(block + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  auto round = [&](uint32_t f, uint32_t k, uint32_t w) {
    const uint32_t t = std::rotl(a, 5) + f + e + k + w;
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  };
  // Four groups of twenty rounds, each with its own mixing function.
  for (int i = 0; i < 20; ++i) round((b & c) | (~b & d), 0x5A827999, w[i]);
  for (int i = 20; i < 40; ++i) round(b ^ c ^ d, 0x6ED9EBA1, w[i]);
  for (int i = 40; i < 60; ++i) round((b & c) | (b & d) | (c & d), 0x8F1BBCDC, w[i]);
  for (int i = 60; i < 80; ++i) round(b ^ c ^ d, 0xCA62C1D6, w[i]);
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

void Update(ShaState& s, const unsigned char* data, unsigned long long length) {
  // Must be read before count grows. With 60 bytes counted and 10 arriving, used is 60 and take is
  // 4; the full block is compressed and the other 6 bytes go to the start of block.
  unsigned used = static_cast<unsigned>(s.count % kShaBlockSize);
  s.count += length;
  if (used != 0) {
    const unsigned long long take = std::min<unsigned long long>(kShaBlockSize - used, length);
    std::memcpy(s.block + used, data, take);
    data += take;
    length -= take;
    used += static_cast<unsigned>(take);
    if (used < kShaBlockSize) return;
    Compress(s.h, s.block);
  }
  for (; length >= kShaBlockSize; data += kShaBlockSize, length -= kShaBlockSize) {
    Compress(s.h, data);
  }
  if (length != 0) std::memcpy(s.block, data, length);
}

}  // namespace

void ShaInit(void* state) {
  ShaState s{};
  s.h[0] = 0x67452301;
  s.h[1] = 0xEFCDAB89;
  s.h[2] = 0x98BADCFE;
  s.h[3] = 0x10325476;
  s.h[4] = 0xC3D2E1F0;
  Store(state, s);
}

void ShaUpdate(void* state, const unsigned char* data, unsigned long long length) {
  if (length == 0) return;
  ShaState s = Load(state);
  Update(s, data, length);
  Store(state, s);
}

void ShaFinal(void* state, unsigned char* digest) {
  ShaState s = Load(state);
  // Taken before padding, because Update counts the padding bytes as well.
  const uint64_t bits = s.count * 8;
  static const unsigned char kPad[kShaBlockSize] = {0x80};
  const unsigned used = static_cast<unsigned>(s.count % kShaBlockSize);
  // Pads to 56 bytes modulo 64, leaving 8 for the length: 3 bytes used need 53 of padding, while
  // 60 used need 60 and spill into a further block.
  Update(s, kPad, used < 56 ? 56 - used : 120 - used);
  unsigned char length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Update(s, length, 8);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<unsigned char>(s.h[i] >> (24 - 8 * j));
  }
  Store(state, s);
}

}  // namespace crypto
