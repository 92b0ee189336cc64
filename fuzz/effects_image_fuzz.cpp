// The sound library's effects image, read whole from a file or an
// executable section the disc's maker chose. Every descriptor it builds must
// describe at most 64 effects, each segment either absent (no room) or a
// zeroed block of at least its size; nothing else in guest memory changes.
// The blocks are given back after each run, so a long run never fills the
// system range.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/dsound/effects_image.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kCountA = 0x804, kCountB = 0x80C, kEffectCount = 0x818, kEntries = 0x820;
constexpr uint32_t kMaxEffects = 64, kSegments = 4, kMinSegment = 64;
// Larger segments only slow the search down: their allocation either finds
// room or fails the same way as a huge one.
constexpr uint32_t kLargestSegment = 1 << 16;

bool Zeroed(uint32_t at, uint32_t bytes) {
  const uint8_t* p = guest::Host(at);
  return std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureGuest();
  fuzz::Bytes bytes(data, data + size);
  // Keep fuzzed segment sizes small enough for millions of runs: the words
  // from the entries on (wherever the counts put the table) stay below the
  // largest segment.
  for (size_t at = kEntries; at + 4 <= bytes.size(); at += 4) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    word %= kLargestSegment;
    std::memcpy(bytes.data() + at, &word, 4);
  }
  const uint32_t descriptor = dsound::EffectsDesc(bytes, "fuzz");
  if (descriptor == 0) return 0;
  const uint32_t count = guest::Read32(descriptor);
  FUZZ_CHECK(count <= kMaxEffects);
  for (uint32_t i = 0; i < count * kSegments; ++i) {
    const uint32_t block = guest::Read32(descriptor + 8 + 8 * i);
    const uint32_t bytes_wanted = std::max(guest::Read32(descriptor + 12 + 8 * i), kMinSegment);
    if (block == 0) continue;
    FUZZ_CHECK(guest::Fits(block, bytes_wanted) && mem::IsCommitted(block) &&
               mem::IsCommitted(block + bytes_wanted - 1));
    FUZZ_CHECK(Zeroed(block, bytes_wanted));
    mem::FreeSystem(block);
  }
  mem::FreeSystem(descriptor);
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<fuzz::Bytes> seeds;
  // An image as the game ships it: counts A and B, then three effects of
  // four segments each.
  fuzz::Bytes image(kEntries + 4 * (2 + 1) + 32 * 3, 0);
  auto put = [&image](size_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
  put(kCountA, 2);
  put(kCountB, 1);
  const uint32_t shift = 4 * (2 + 1);
  put(kEffectCount + shift, 3);
  put(kEffectCount + 4 + shift, 0x1234);
  for (uint32_t i = 0; i < 3 * kSegments; ++i) put(kEntries + shift + 8 * i + 4, 32 << i);
  seeds.push_back(image);
  // No counts, an effect count past the limit, and an image cut short.
  fuzz::Bytes plain(kEntries + 32 * 2, 0);
  std::memcpy(plain.data() + kEffectCount, "\xFF\x00\x00\x00", 4);
  seeds.push_back(plain);
  seeds.push_back(fuzz::Bytes(image.begin(), image.begin() + kEntries + 10));
  seeds.push_back({});
  return seeds;
}
