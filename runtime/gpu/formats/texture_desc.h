// What a guest resource header says about a texture or surface, and where its
// mip levels and cube faces lie in guest memory.
//
// Guest resource header (little-endian words; only these are read):
//   +0  type word: (word & 0x60000) == 0x40000 for textures and surfaces
//   +4  data word: level 0, face 0 of the texels (physical or virtual address)
//   +12 format word: bit 2 cube; bits 4..7 dimensionality (3 = volume);
//       bits 8..15 format code; 16..19 levels (0 counts as 1); 20..23 log2
//       width; 24..27 log2 height; 28..31 log2 depth (volumes only)
//   +16 size word: 0 for power-of-two textures; else a linear surface with
//       bits 0..11 width - 1, 12..23 height - 1, 24..31 pitch / 64 - 1
#pragma once

#include <cstdint>

namespace gpu {

// A guest surface as the Direct3D hooks hand it around (copied by value).
struct Surface {
  uint32_t resource = 0;  // guest address of the resource header; 0 = none
  uint32_t data = 0;      // the header's data word as the guest stored it
  uint32_t format = 0;    // format word
  uint32_t size = 0;      // size word
};

struct TextureDesc {
  uint32_t data = 0;                          // guest virtual address of level 0, face 0
  uint32_t format = 0;                        // format code
  uint32_t width = 0, height = 0, depth = 0;  // level 0, in texels
  uint32_t levels = 0;                        // at least 1
  uint32_t pitch = 0;                         // bytes per texel row of level 0 (linear layouts)
  bool cube = false;                          // six faces, each starting on a 128-byte boundary
  bool linear = false;  // rows at `pitch`: neither swizzled nor block-compressed
};

// Reads the header at `resource`. False, with `out` untouched, when the
// address is 0, the header is not a texture or surface, or it would run past
// the top of the guest window.
bool Describe(unsigned resource, TextureDesc& out);
bool DescribeSurface(const Surface& surface, TextureDesc& out);

// Byte counts of one face (sizes of guest textures never reach 4 GB; the
// decoders check their own ranges in 64 bits).
uint32_t LevelSize(const TextureDesc& desc, unsigned level);    // one level
uint32_t LevelOffset(const TextureDesc& desc, unsigned level);  // from the face's start
uint32_t FaceSize(const TextureDesc& desc);                     // all levels, rounded up to 128
uint32_t TotalSize(const TextureDesc& desc);                    // every face

// The same counts in 64 bits, for range checks against the guest window.
uint64_t LevelSize64(const TextureDesc& desc, unsigned level);
uint64_t LevelOffset64(const TextureDesc& desc, unsigned level);
uint64_t FaceSize64(const TextureDesc& desc);
uint64_t TotalSize64(const TextureDesc& desc);

// The surface's dimensions; 640 x 480 when it cannot be described.
void SurfaceSize(const Surface& surface, unsigned& width, unsigned& height);

// The linear format a colour or depth buffer of format `code` is kept in.
unsigned LinearColorFormat(unsigned code);
unsigned LinearDepthFormat(unsigned code);

}  // namespace gpu
