// The stored form of the SaveImage: the image's 2388 bytes at the start of
// a block of the unit's save size, the rest of the flow's work block (0xFF
// bytes) after it, and in the last aligned word the 32-bit sum of the bytes
// before that word, little-endian.
//
// The sum covers (size & ~3) - 4 bytes, so it never overlaps the word that
// holds it; for sizes that are multiples of 4 (every unit's size) that is
// the same stretch the game always summed, so existing saves still load.
#pragma once

#include <cstdint>

namespace game::save_dialogs {

constexpr uint32_t kSaveImageBytes = 2388;
constexpr uint32_t kWorkBlockBytes = 0x10000;
// A save size the dialogs handle: room for the image and the sum, and no
// larger than the work block it is built in.
constexpr uint32_t kSmallestBlock = kSaveImageBytes + 4;
inline bool BlockSizeAccepted(uint32_t size) {
  return size >= kSmallestBlock && size <= kWorkBlockBytes;
}

// Where the sum lives in a block of `size` bytes, which is also how many
// bytes it covers.
inline uint32_t SumOffset(uint32_t size) {
  return (size & ~3u) - 4;
}

// The 32-bit sum of `count` unsigned bytes at guest `buffer`.
uint32_t ByteSum(uint32_t buffer, uint32_t count);

// Writes the sum into the block at guest `block`.
void SealBlock(uint32_t block, uint32_t size);
// True when the block's stored sum matches its bytes.
bool BlockIntact(uint32_t block, uint32_t size);

}  // namespace game::save_dialogs
