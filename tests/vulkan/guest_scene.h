// Guest-side set-up for renderer tests: resource headers, texels and vertex
// buffers in guest memory, and the states that draw them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/gpu/state/state.h"

namespace vulkan_test {

constexpr unsigned kFvfXyzRhw = 0x004, kFvfXyz = 0x002, kFvfNormal = 0x010, kFvfDiffuse = 0x040,
                   kFvfTex1 = 0x100;

// A bump allocator over one block of contiguous guest memory.
class GuestHeap {
 public:
  explicit GuestHeap(uint32_t bytes = 0x2000000);
  ~GuestHeap();
  GuestHeap(const GuestHeap&) = delete;
  GuestHeap& operator=(const GuestHeap&) = delete;
  uint32_t Alloc(uint32_t bytes, uint32_t alignment = 128);

 private:
  uint32_t base_ = 0, next_ = 0, end_ = 0;
};

// A linear surface (render target, depth buffer, front buffer) of w x h.
gpu::Surface LinearSurface(GuestHeap& heap, uint32_t w, uint32_t h, uint32_t code = 0x12,
                           uint32_t data = 0);
// A texture header for power-of-two sizes; the texels are written by the caller.
uint32_t TextureHeader(GuestHeap& heap, uint32_t code, uint32_t log2w, uint32_t log2h,
                       uint32_t data);
// A texture header of any kind: six faces for `cube`, 2^log2d slices for
// `volume`, one level.
struct TextureKind {
  uint32_t code, log2w, log2h, log2d = 0;
  bool cube = false, volume = false;
};
uint32_t TextureHeader(GuestHeap& heap, const TextureKind& kind, uint32_t data);
// A 16x16 swizzled A8R8G8B8 checker, a 16x16 DXT1 texture of coloured
// blocks, a 16x16 P8 texture of index stripes (resource addresses).
uint32_t SwizzledChecker(GuestHeap& heap);
uint32_t Dxt1Blocks(GuestHeap& heap, uint32_t log2 = 4);
uint32_t P8Stripes(GuestHeap& heap);
// A palette resource of 256 entries derived from `seed`.
uint32_t Palette(GuestHeap& heap, uint32_t seed);

// Binds a vertex buffer holding `floats` to stream 0.
void BindVertices(gpu::State& state, GuestHeap& heap, const std::vector<float>& floats,
                  uint32_t stride);
// A screen-space quad (x, y, w, h in target pixels) with a colour and
// texture coordinates 0..1, as a 4-vertex strip; FVF XYZRHW|DIFFUSE|TEX1.
void ScreenQuad(gpu::State& state, GuestHeap& heap, float x, float y, float w, float h,
                uint32_t argb, float u_max = 1, float v_max = 1);
// The same quad with three texture coordinates at each corner (top left,
// top right, bottom left, bottom right); FVF XYZRHW|DIFFUSE|TEX1 of size 3.
void ScreenQuadUvw(gpu::State& state, GuestHeap& heap, float x, float y, float w, float h,
                   uint32_t argb, const std::array<std::array<float, 3>, 4>& uvw);
// Stage 0 modulates its texture with the vertex colour.
void ModulateStage0(gpu::State& state, uint32_t texture, uint32_t palette = 0);

// A state drawing into `target` (and `depth`, when given) with a viewport
// covering it.
gpu::State BaseState(const gpu::Surface& target, const gpu::Surface& depth);

}  // namespace vulkan_test
