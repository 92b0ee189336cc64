// The guest's depth-buffer layouts as a read-back writes them, for every
// renderer alike: which formats are read back, which host texel a guest
// pixel takes at the render scale, and how depth and stencil pack into the
// guest's word.
#pragma once

#include <cstdint>

namespace gpu {

// Bytes per guest word for a guest depth format code: 4 for the linear
// D24S8, 2 for the linear D16; 0 for every other format (the float ones,
// and swizzled layouts the processor cannot address by rows), which are
// not read back.
uint32_t GuestDepthBytes(uint32_t guest_format);

// The host texel column (or row) a guest pixel's column (or row) takes: the
// one under the pixel's top-left corner at the render scale, for a guest
// size `guest_size` drawn at `scaled_size`.
inline uint32_t ScaledTexel(uint32_t guest, uint32_t guest_size, uint32_t scaled_size) {
  return static_cast<uint32_t>(uint64_t{guest} * scaled_size / guest_size);
}

// The guest word for a 24-bit depth (0 nearest, 0xFFFFFF farthest) and a
// stencil value: depth in the top 24 bits and stencil in the low 8 for
// D24S8; depth alone, scaled to 16 bits and rounded, for D16.
uint32_t GuestDepthWord(uint32_t guest_format, uint32_t depth24, uint8_t stencil);

}  // namespace gpu
