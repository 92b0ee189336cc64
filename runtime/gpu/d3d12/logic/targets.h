// Decisions about host render targets and cached textures: keys, host
// formats and shapes, content hashes of guest bytes, and how guest pixels
// travel between a target and guest memory in the surface's own layout.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gpu/formats/texture_desc.h"

namespace gpu::d3d12 {

// Key of the target of a guest surface. Colour surfaces have one target per
// address (a size change replaces it); depth surfaces of a size other than
// the guest back buffer's get the size in the key, so several coexist.
uint64_t TargetKey(uint32_t data, bool depth, uint32_t width, uint32_t height, uint32_t guest_width,
                   uint32_t guest_height);

// The guest virtual address of a surface's data word (which may name a
// physical address).
uint32_t SurfaceAddress(uint32_t data);

// Guest byte size a target stands for.
uint32_t TargetBytes(bool depth, uint32_t width, uint32_t height);

// Content hash of guest bytes [data, data + size): the whole range up to
// 64 KB, else 64 samples of 64 bytes. A range past the guest window hashes
// only the size (and is refused with a log line).
uint64_t ContentHash(uint32_t data, uint32_t size);

// The host format of a cached texture by its format's texel class.
uint32_t HostTextureFormat(uint32_t kind);

struct TextureShape {
  uint32_t format, width, height, mips;
};
// Block-compressed textures whose size is not a multiple of 4 keep only
// level 0, padded to whole blocks.
TextureShape HostTextureShape(const TextureDesc& desc);

// The palette a "P8" texture is sampled with: its bytes (256 entries, fewer
// copied for the smaller palette sizes) and the cache key that keeps one
// entry per palette address.
struct PaletteRead {
  uint64_t key = 0;   // texture data, with the palette address in the high half
  uint64_t hash = 0;  // 0 without a palette
  bool used = false;
  uint32_t words[256] = {};
};
// `palette` is the palette resource (0 = none); only format "P8" reads one.
PaletteRead ReadPalette(const TextureDesc& desc, uint32_t palette);

// How a colour target's pixels are laid out in guest memory: only surfaces
// whose format stores 32-bit B, G, R, A texels in rows can take the 4 bytes
// per pixel a target holds. Anything else is skipped, never overrun.
struct GuestRows {
  bool usable = false;
  uint32_t pitch = 0;  // bytes from one row to the next
};
GuestRows RowsOf(const TextureDesc& desc);

// Guest bytes per read-back row of a 32-bit surface without a pitch of its
// own: width × 4 rounded up to 64.
inline uint32_t ReadbackPitch(uint32_t width) {
  return (width * 4 + 63) & ~63u;
}

// The difference upload: compares the guest's pixels (rows at `pitch` from
// `guest`) with the last known `pixels` (packed rows of width × 4). Changed
// pixels are taken into `pixels` and written opaque into `image` (packed,
// zero elsewhere, so that blending leaves the rest of the target as drawn).
// Returns the number of changed pixels.
uint32_t DifferenceImage(const uint8_t* guest, uint32_t pitch, uint32_t width, uint32_t height,
                         std::vector<uint8_t>& pixels, std::vector<uint8_t>& image);

// A target is read back only while it is current: used as a target within
// the last 8 frames.
inline bool RecentlyUsed(uint64_t frame_counter, uint64_t stamp) {
  return frame_counter - stamp <= 8;
}

}  // namespace gpu::d3d12
