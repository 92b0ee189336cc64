/*
 * Works out how guest surfaces and textures map to host ones: cache keys, byte sizes, formats,
 * shapes and changes in content. Apart from DifferenceImage, which updates the caller's two
 * buffers, the functions only read their inputs and guest memory. Guest ranges that are hashed or
 * copied here go through CheckRange first.
 */
#include "runtime/gpu/d3d12/logic/targets.h"

#include <cstring>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/kernel/memory.h"

namespace gpu::d3d12 {

uint64_t TargetKey(uint32_t data, bool depth, uint32_t width, uint32_t height, uint32_t guest_width,
                   uint32_t guest_height) {
  // The address and depth bit fill bits 0 to 32, so a width below 16384 shifted to bit 34 meets
  // neither them nor the height at bit 48.
  uint64_t key = static_cast<uint64_t>(data) * 2 + (depth ? 1 : 0);
  if (depth && (width != guest_width || height != guest_height)) {
    key |= static_cast<uint64_t>(width) << 34 | static_cast<uint64_t>(height) << 48;
  }
  return key;
}

uint32_t SurfaceAddress(uint32_t data) {
  return mem::VirtualFromPhysical(data);
}

uint32_t TargetBytes(bool depth, uint32_t width, uint32_t height) {
  // At width 100 a depth row takes 400 bytes and a colour row 448.
  return (depth ? width * 4 : ReadbackPitch(width)) * height;
}

uint64_t ContentHash(uint32_t data, uint32_t size) {
  // Seeding with the size makes equal bytes of different lengths hash differently.
  uint64_t h = Hash(&size, 4, kHashSeed);
  if (!guest::CheckRange(data, size, "target or texture contents")) return h;
  if (size <= 0x10000) return Hash(guest::Host(data), size, h);
  for (uint32_t i = 0; i < 64; ++i) {
    // Sample 0 starts at the range's first byte and sample 63 ends at its last; the 64-bit product
    // cannot overflow.
    const uint32_t at = data + static_cast<uint32_t>(static_cast<uint64_t>(i) * (size - 64) / 63);
    h = Hash(guest::Host(at), 64, h);
  }
  return h;
}

uint32_t HostTextureFormat(uint32_t kind) {
  switch (kind) {
    case kKindDxt1:
      return kFormatBc1;
    case kKindDxt3:
      return kFormatBc2;
    case kKindDxt5:
      return kFormatBc3;
    case kKindDepth:
      return kFormatR32Float;
    default:
      return kFormatBgra8;
  }
}

TextureShape HostTextureShape(const TextureDesc& desc) {
  const FormatInfo& info = Format(desc.format);
  TextureShape shape{HostTextureFormat(info.kind), desc.width, desc.height, desc.levels};
  if (info.compressed && (desc.width % 4 != 0 || desc.height % 4 != 0)) {
    // A 30 x 30 texture becomes 32 x 32 with one level, as Direct3D wants whole blocks at the top
    // level.
    shape.mips = 1;
    shape.width = (desc.width + 3) & ~3u;
    shape.height = (desc.height + 3) & ~3u;
  }
  return shape;
}

PaletteRead ReadPalette(const TextureDesc& desc, uint32_t palette) {
  PaletteRead read;
  // Set before the early returns, so a texture without a usable palette is keyed by its address
  // alone.
  read.key = desc.data;
  if (desc.format != kFormatP8 || palette == 0) return read;
  if (!guest::CheckRange(palette, 8, "palette header")) return read;
  const uint32_t data = SurfaceAddress(guest::Read32(palette + 4));
  // The top two bits halve the count: 0 gives 256 entries, 3 gives 32.
  const uint32_t entries = 256u >> (guest::Read32(palette) >> 30);
  if (!guest::CheckRange(data, entries * 4ull, "palette")) return read;
  std::memcpy(read.words, guest::Host(data), entries * 4);
  read.used = true;
  // Covers all 256 words; those not copied are zero, so the hash stays repeatable.
  read.hash = Hash(read.words, sizeof read.words, kHashSeed);
  read.key = desc.data | static_cast<uint64_t>(data) << 32;
  return read;
}

GuestRows RowsOf(const TextureDesc& desc) {
  const FormatInfo& info = Format(desc.format);
  // Rows in memory: a surface with a size word (its own pitch) or a linear format.
  if (info.bits != 32 || info.compressed || info.depth || !desc.linear) return {};
  if (desc.pitch < desc.width * 4) return {};
  return {true, desc.pitch};
}

uint32_t DifferenceImage(const uint8_t* guest, uint32_t pitch, uint32_t width, uint32_t height,
                         std::vector<uint8_t>& pixels, std::vector<uint8_t>& image) {
  image.assign(static_cast<size_t>(width) * height * 4, 0);
  uint32_t changed = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = guest + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 4;
      if (std::memcmp(row + x * 4, &pixels[at], 4) == 0) continue;
      // Alpha is compared and remembered too, though the image gets 255.
      std::memcpy(&pixels[at], row + x * 4, 4);
      std::memcpy(&image[at], row + x * 4, 3);
      image[at + 3] = 255;
      ++changed;
    }
  }
  return changed;
}

}  // namespace gpu::d3d12
