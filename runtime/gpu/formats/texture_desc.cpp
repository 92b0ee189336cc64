/*
 * Decodes a guest resource header into a TextureDesc and computes from it how many bytes levels,
 * faces and whole textures take. Describe comes first; the size functions then work from the
 * description alone and do not read guest memory again. LevelBytes and LevelsBytes do the
 * arithmetic in 64 bits, and the 32-bit versions narrow those results. The last two functions map
 * buffer formats to linear ones.
 */
#include "runtime/gpu/formats/texture_desc.h"

#include <algorithm>

#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/kernel/memory.h"

namespace gpu {

namespace {

constexpr uint32_t kHeaderBytes = 20;
constexpr uint32_t kFaceAlignment = 128;

// Rounds up to whole 4-texel blocks, at least one: 5 texels give 8 / 4 = 2. The 64-bit 3 keeps the
// sum from wrapping.
uint64_t CeilBlocks(uint32_t texels) {
  return std::max<uint64_t>(1, (texels + 3ull) / 4);
}

uint64_t LevelBytes(const TextureDesc& desc, const FormatInfo& f, unsigned level) {
  if (desc.linear) return static_cast<uint64_t>(desc.height) * desc.pitch;
  // Shifting a 32-bit value by 32 or more is undefined, so such levels take 0, which becomes 1
  // texel.
  const uint64_t w = std::max(1u, level < 32 ? desc.width >> level : 0u);
  const uint64_t h = std::max(1u, level < 32 ? desc.height >> level : 0u);
  const uint64_t d = std::max(1u, level < 32 ? desc.depth >> level : 0u);
  // Here bits is bytes per block: a 16 x 16 DXT1 level takes 8 * 4 * 4 = 128 bytes.
  if (f.compressed) return d * f.bits * CeilBlocks(w) * CeilBlocks(h);
  return (w * h * d * f.bits) >> 3;
}

uint64_t LevelsBytes(const TextureDesc& desc, unsigned count) {
  if (desc.linear) return static_cast<uint64_t>(count) * desc.height * desc.pitch;
  const FormatInfo& f = Format(desc.format);
  uint64_t sum = 0;
  for (unsigned l = 0; l < count; ++l) sum += LevelBytes(desc, f, l);
  return sum;
}

}  // namespace

bool Describe(unsigned resource, TextureDesc& out) {
  if (resource == 0) return false;
  if (!guest::CheckRange(resource, kHeaderBytes, "gpu: resource header")) return false;
  const uint32_t type = guest::Read32(resource);
  // Bit 16 is not tested, so 0x40000 and 0x50000 both pass.
  if ((type & 0x60000) != 0x40000) return false;
  const uint32_t format = guest::Read32(resource + 12);
  const uint32_t size = guest::Read32(resource + 16);

  TextureDesc d;
  d.data = mem::VirtualFromPhysical(guest::Read32(resource + 4));
  d.format = (format >> 8) & 0xFF;
  d.cube = (format & 4) != 0;
  d.levels = std::max(1u, (format >> 16) & 0xF);
  if (size != 0) {
    d.width = (size & 0xFFF) + 1;
    d.height = ((size >> 12) & 0xFFF) + 1;
    d.depth = 1;
    d.levels = 1;
    // For example, 0x271DF27F gives 640 x 480 with a pitch of 40 * 64 = 2560.
    d.pitch = ((size >> 24) + 1) * 64;
    d.linear = true;
  } else {
    const FormatInfo& f = Format(d.format);
    const uint32_t log2_width = (format >> 20) & 0xF;
    d.width = 1u << log2_width;
    d.height = 1u << ((format >> 24) & 0xF);
    d.depth = ((format >> 4) & 0xF) == 3 ? 1u << (format >> 28) : 1u;
    d.linear = !f.swizzled && !f.compressed;
    d.pitch = (static_cast<uint32_t>(f.bits) << log2_width) >> 3;
  }
  out = d;
  return true;
}

// Only the resource address counts; the surface's own format and size words are ignored.
bool DescribeSurface(const Surface& surface, TextureDesc& out) {
  if (surface.resource == 0) return false;
  return Describe(surface.resource, out);
}

uint64_t LevelSize64(const TextureDesc& desc, unsigned level) {
  return LevelBytes(desc, Format(desc.format), level);
}

uint64_t LevelOffset64(const TextureDesc& desc, unsigned level) {
  return LevelsBytes(desc, level);
}

uint64_t FaceSize64(const TextureDesc& desc) {
  if (desc.levels == 0) return 0;
  const uint64_t sum = LevelsBytes(desc, desc.levels);
  // Rounding with a mask needs a power-of-two alignment. A full 8 x 8 A8R8G8B8 chain is 256 + 64 +
  // 16 + 4 = 340 bytes, so a face takes 384.
  return (sum + kFaceAlignment - 1) & ~uint64_t{kFaceAlignment - 1};
}

uint64_t TotalSize64(const TextureDesc& desc) {
  if (desc.cube) return 6 * FaceSize64(desc);
  return LevelsBytes(desc, desc.levels);
}

uint32_t LevelSize(const TextureDesc& desc, unsigned level) {
  return static_cast<uint32_t>(LevelSize64(desc, level));
}
uint32_t LevelOffset(const TextureDesc& desc, unsigned level) {
  return static_cast<uint32_t>(LevelOffset64(desc, level));
}
uint32_t FaceSize(const TextureDesc& desc) {
  return static_cast<uint32_t>(FaceSize64(desc));
}
uint32_t TotalSize(const TextureDesc& desc) {
  return static_cast<uint32_t>(TotalSize64(desc));
}

void SurfaceSize(const Surface& surface, unsigned& width, unsigned& height) {
  TextureDesc desc;
  if (Describe(surface.resource, desc)) {
    width = desc.width;
    height = desc.height;
  } else {
    width = 640;
    height = 480;
  }
}

unsigned LinearColorFormat(unsigned code) {
  switch (code) {
    case kFormatA1R5G5B5:
      return kFormatLinA1R5G5B5;
    case kFormatX1R5G5B5:
      return kFormatLinX1R5G5B5;
    case kFormatR5G6B5:
      return kFormatLinR5G6B5;
    case kFormatA8R8G8B8:
      return kFormatLinA8R8G8B8;
    default:
      break;
  }
  // Every other swizzled format (X8R8G8B8 included) becomes a plain 32-bit buffer.
  return Format(code).swizzled ? kFormatLinX8R8G8B8 : code;
}

unsigned LinearDepthFormat(unsigned code) {
  // Relies on both groups of four codes sharing one order: D16, 0x2C, becomes LIN_D16, 0x30.
  if (code >= kFormatD24S8 && code <= kFormatF16) return code + 4;
  return Format(code).depth ? code : kFormatLinD24S8;
}

}  // namespace gpu
