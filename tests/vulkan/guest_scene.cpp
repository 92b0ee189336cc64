/*
 * Builds renderer test input in guest memory: a bump heap hands out zeroed blocks, the resource
 * helpers write texels and a header into them, and the state helpers store the header addresses in
 * a gpu::State. A state therefore holds addresses rather than data, and the heap behind it must
 * outlive its draws. Nothing is freed singly; the whole block goes when the heap is destroyed.
 */
#include "tests/vulkan/guest_scene.h"

#include <cstring>
#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/texture/swizzle.h"
#include "runtime/kernel/memory.h"

namespace vulkan_test {
namespace {

constexpr uint32_t kTextureType = 0x40000, kVertexBufferType = 0x10001;
constexpr uint32_t kTwoDimensions = 2 << 4, kThreeDimensions = 3 << 4, kCubeFaces = 1 << 2,
                   kOneLevel = 1 << 16;
constexpr uint32_t kFvfTexSize3 = 1 << 16;  // set 0 holds three coordinates
constexpr unsigned kTsColorOp = 12, kTsColorArg1 = 14, kTsColorArg2 = 15, kTsAlphaOp = 16,
                   kTsAlphaArg1 = 18, kTsAlphaArg2 = 19;
constexpr unsigned kOpSelect1 = 2, kOpModulate = 4, kArgDiffuse = 0, kArgTexture = 2;

// Writes consecutive 32-bit words from the given address up, which is how each resource header
// here is laid down.
void Words(uint32_t at, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    guest::Write32(at, w);
    at += 4;
  }
}

}  // namespace

GuestHeap::GuestHeap(uint32_t bytes) {
  // Contiguous memory, as the console keeps textures and surfaces: data
  // words below 64 MB are read as physical addresses of this window.
  base_ = mem::AllocContiguous(bytes, 0, 0xFFFFFFFF, 4096);
  // Zero means the allocation failed. Throwing here skips the destructor, so FreeContiguous is
  // never called with a zero base.
  if (!base_) throw std::runtime_error("no guest memory for the scene");
  next_ = base_;
  end_ = base_ + bytes;
}

GuestHeap::~GuestHeap() {
  mem::FreeContiguous(base_);
}

// Rounds the next address up to a multiple of the alignment, so from 0x1014 an alignment of 16
// gives 0x1020. The division also works for alignments that are not powers of two, but zero is not
// allowed. When the block does not fit, it throws before moving next_.
uint32_t GuestHeap::Alloc(uint32_t bytes, uint32_t alignment) {
  const uint32_t at = (next_ + alignment - 1) / alignment * alignment;
  if (at + bytes > end_) throw std::runtime_error("scene heap exhausted");
  next_ = at + bytes;
  std::memset(guest::Host(at), 0, bytes);
  return at;
}

gpu::Surface LinearSurface(GuestHeap& heap, uint32_t w, uint32_t h, uint32_t code, uint32_t data) {
  // Rows take four bytes a texel whatever the format code, rounded up to 64 bytes: 640 texels give
  // 2560, 10 texels give 64.
  const uint32_t pitch = (w * 4 + 63) / 64 * 64;
  // Passing existing data puts a second header over the same texels, for instance to read them
  // under another format.
  if (!data) data = heap.Alloc(pitch * h, 4096);
  const uint32_t header = heap.Alloc(20, 16);
  const uint32_t format = code << 8 | kTwoDimensions | kOneLevel;
  // Width and height are stored less one in 12 bits each, then the pitch in 64-byte units less
  // one. 640x480 packs 639, 479 and 39.
  const uint32_t size = (w - 1) | (h - 1) << 12 | (pitch / 64 - 1) << 24;
  Words(header, {kTextureType, data, 0, format, size});
  return {header, data, format, size};
}

uint32_t TextureHeader(GuestHeap& heap, uint32_t code, uint32_t log2w, uint32_t log2h,
                       uint32_t data) {
  // Power-of-two sizes travel as logarithms in the format word, so the size word stays 0; a log2w
  // of 4 means 16 texels.
  const uint32_t header = heap.Alloc(20, 16);
  Words(header, {kTextureType, data, 0,
                 code << 8 | kTwoDimensions | kOneLevel | log2w << 20 | log2h << 24, 0});
  return header;
}

uint32_t TextureHeader(GuestHeap& heap, const TextureKind& kind, uint32_t data) {
  const uint32_t header = heap.Alloc(20, 16);
  Words(header, {kTextureType, data, 0,
                 kind.code << 8 | (kind.volume ? kThreeDimensions : kTwoDimensions) |
                     (kind.cube ? kCubeFaces : 0) | kOneLevel | kind.log2w << 20 |
                     kind.log2h << 24 | kind.log2d << 28,
                 0});
  return header;
}

uint32_t SwizzledChecker(GuestHeap& heap) {
  const uint32_t data = heap.Alloc(16 * 16 * 4);
  const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(16, 16, 1);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      // Cells are 4x4 texels. Texel (5, 2) has cell sum 1 and is on; (5, 6) has sum 2 and is off,
      // where the colour also varies with x.
      const bool on = ((x / 4) + (y / 4)) & 1;
      const uint32_t argb = on ? 0xFFFFD040 : 0xFF4060C0 + (x << 3);
      guest::Write32(data + 4 * gpu::SwizzleIndex(m, x, y), argb);
    }
  return TextureHeader(heap, 0x06, 4, 4, data);
}

uint32_t Dxt1Blocks(GuestHeap& heap, uint32_t log2) {
  // Each 8-byte block covers 4x4 texels, so log2 must be at least 2; the default 4 gives 16 blocks
  // in 128 bytes.
  const uint32_t blocks = (1u << log2) / 4;
  const uint32_t data = heap.Alloc(blocks * blocks * 8);
  for (uint32_t b = 0; b < blocks * blocks; ++b) {
    // For every b this endpoint stays above c1, which selects DXT1's four-colour mode without
    // transparent texels. At b = 21, where c1 peaks at 0xF81F, c0 is 0xFA60.
    const uint16_t c0 = static_cast<uint16_t>(0xF800 | (b * 7 & 63) << 5);   // red with green
    const uint16_t c1 = static_cast<uint16_t>(0x001F | (b * 3 & 31) << 11);  // blue with red
    guest::Write16(data + 8 * b, c0);
    guest::Write16(data + 8 * b + 2, c1);
    guest::Write32(data + 8 * b + 4, 0x1B1B4E4Eu ^ (b * 0x01010101u));
  }
  return TextureHeader(heap, 0x0C, log2, log2, data);
}

// The stripes use only indices 0 to 7, so just the first eight palette entries show; texel (3, 2)
// holds 7.
uint32_t P8Stripes(GuestHeap& heap) {
  const uint32_t data = heap.Alloc(16 * 16);
  const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(16, 16, 1);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      guest::Write8(data + gpu::SwizzleIndex(m, x, y), static_cast<uint8_t>((x + 2 * y) & 7));
  return TextureHeader(heap, 0x0B, 4, 4, data);
}

uint32_t Palette(GuestHeap& heap, uint32_t seed) {
  const uint32_t data = heap.Alloc(1024);
  // The seed shifts red and green but not blue. With seed 3, entry 1 is 0xFF286435.
  for (uint32_t i = 0; i < 256; ++i)
    guest::Write32(data + 4 * i, 0xFF000000u | ((i * 37 + seed) & 0xFF) << 16 |
                                     ((i * 91 + seed * 3) & 0xFF) << 8 | ((i * 53) & 0xFF));
  const uint32_t header = heap.Alloc(16, 16);
  Words(header, {0x30001, data, 0, 0});
  return header;
}

// Every call allocates a new buffer and header, so states copied earlier keep their own vertices.
void BindVertices(gpu::State& state, GuestHeap& heap, const std::vector<float>& floats,
                  uint32_t stride) {
  const uint32_t data = heap.Alloc(static_cast<uint32_t>(4 * floats.size()), 16);
  std::memcpy(guest::Host(data), floats.data(), 4 * floats.size());
  const uint32_t header = heap.Alloc(20, 16);
  Words(header, {kVertexBufferType, data, 0, 0, 0});
  state.streams[0] = {header, stride};
}

void ScreenQuad(gpu::State& state, GuestHeap& heap, float x, float y, float w, float h,
                uint32_t argb, float u, float v) {
  float c;
  // The colour's bits are copied, not converted, because the vertex holds a packed integer in a
  // float's place; no arithmetic may touch c.
  std::memcpy(&c, &argb, 4);
  state.vs_handle = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
  // Seven 4-byte values a vertex make the stride of 28: four for position, one colour, two
  // coordinates.
  BindVertices(state, heap, {x,     y,     0.5f, 1, c, 0, 0,   //
                             x + w, y,     0.5f, 1, c, u, 0,   //
                             x,     y + h, 0.5f, 1, c, 0, v,   //
                             x + w, y + h, 0.5f, 1, c, u, v},  //
               28);
}

void ScreenQuadUvw(gpu::State& state, GuestHeap& heap, float x, float y, float w, float h,
                   uint32_t argb, const std::array<std::array<float, 3>, 4>& uvw) {
  float c;
  std::memcpy(&c, &argb, 4);
  // The extra size bits must match the third coordinate written below, which raises the stride to
  // 32.
  state.vs_handle = kFvfXyzRhw | kFvfDiffuse | kFvfTex1 | kFvfTexSize3;
  const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  std::vector<float> floats;
  for (int i = 0; i < 4; ++i)
    floats.insert(floats.end(), {xs[i], ys[i], 0.5f, 1, c, uvw[i][0], uvw[i][1], uvw[i][2]});
  BindVertices(state, heap, floats, 32);
}

void ModulateStage0(gpu::State& state, uint32_t texture, uint32_t palette) {
  auto& ts = state.texture_states[0];
  ts[kTsColorOp] = kOpModulate;
  ts[kTsColorArg1] = kArgTexture;
  ts[kTsColorArg2] = kArgDiffuse;
  // Alpha comes from the texture alone: this operation takes the first argument and ignores the
  // second, so the vertex alpha has no effect.
  ts[kTsAlphaOp] = kOpSelect1;
  ts[kTsAlphaArg1] = kArgTexture;
  ts[kTsAlphaArg2] = kArgDiffuse;
  // Operation 1 disables stage 1, which ends the texture cascade after stage 0.
  state.texture_states[1][kTsColorOp] = 1;
  state.textures[0] = texture;
  state.palettes[0] = palette;
}

gpu::State BaseState(const gpu::Surface& target, const gpu::Surface& depth) {
  gpu::State s;
  s.render_target = target;
  s.depth_surface = depth;
  unsigned w, h;
  // The size is decoded from the target surface, so the viewport follows whatever dimensions its
  // header words carry.
  gpu::SurfaceSize(target, w, h);
  s.viewport = {0, 0, w, h, 0.0f, 1.0f};
  s.Method(0x358) = 0x01010101;  // write every channel
  return s;
}

}  // namespace vulkan_test
