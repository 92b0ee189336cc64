#include "runtime/gpu/vulkan/depth_reduce.h"

namespace gpu::vulkan {

// Every guest pixel takes the texel under its top-left corner at the render
// scale (x * scaled width / width, likewise y, in integers, as the renderers
// share it), and its 24-bit depth is the sampled value times 0xFFFFFF
// rounded to nearest, worked out exactly from the float's bits (so 1 and
// beyond give 0xFFFFFF; zero, negatives and NaN give 0). A 16-bit host depth
// d becomes (d * 0xFFFFFF + 0x7FFF) / 0xFFFF and a 16-bit guest word
// (d24 * 0xFFFF + 0x7FFFFF) / 0xFFFFFF, both in 32-bit pieces.
const char kDepthReduceHlsl[] = R"(
Texture2D<float> depth_texels : register(t0);
Texture2D<uint> stencil_texels : register(t1);
RWByteAddressBuffer words : register(u0);

struct Params {
  uint width, height, scaled_width, scaled_height;
  uint words, host, guest16, row_span;
};
[[vk::push_constant]] ConstantBuffer<Params> p;

static const uint kMax24 = 0xFFFFFF;

// m * 0xFFFFFF / 2^k rounded to nearest, for m < 2^24 and 24 <= k <= 48,
// with the 48-bit product in two halves.
uint RoundedProduct(uint m, uint k) {
  uint lo = m << 24;
  uint hi = m >> 8;
  if (lo < m) hi -= 1;
  lo -= m;
  if (k <= 32) {
    uint sum = lo + (1u << (k - 1));
    if (sum < lo) hi += 1;
    lo = sum;
  } else {
    hi += 1u << (k - 33);
  }
  return k < 32 ? (lo >> k) | (hi << (32 - k)) : hi >> (k - 32);
}

uint UnitToDepth24(float d) {
  uint b = asuint(d);
  if (b == 0 || (b >> 31) != 0) return 0;
  uint e = b >> 23;
  if (e == 0xFF) return (b & 0x7FFFFF) != 0 ? 0 : kMax24;
  if (e >= 127) return kMax24;
  if (e == 0 || e < 102) return 0;
  return RoundedProduct((b & 0x7FFFFF) | 0x800000, 150 - e);
}

// The v whose product with the float nearest 1 / 0xFFFFFF is the sample:
// one of the three nearest d * 0xFFFFFF, the nearest first (1 is the product
// of both 0xFFFFFE and 0xFFFFFF, and reads as 0xFFFFFF).
uint ScaledToDepth24(float d) {
  uint v = UnitToDepth24(d);
  precise float scale = asfloat(0x33800001u);
  for (int k = 0; k < 3; ++k) {
    int c = int(v) + (k == 0 ? 0 : (k == 1 ? -1 : 1));
    if (c < 0 || c > int(kMax24)) continue;
    precise float product = float(uint(c)) * scale;
    if (asuint(product) == asuint(d)) return uint(c);
  }
  return v;
}

uint Unorm16ToDepth24(float d) {
  uint v = uint(saturate(d) * 65535.0 + 0.5);
  return 256 * v + (255 * v + 0x7FFF) / 0xFFFF;
}

uint Depth24To16(uint d) {
  int a = int(d >> 8), b = int(d & 0xFF);
  int r = 65535 * b - 255 * a + 8388607;
  return uint(a + (r < 0 ? -1 : (r >= int(kMax24) ? 1 : 0)));
}

// Guest pixel i (row after row) as depth << 8 | stencil.
uint Pixel(uint i) {
  uint y = i / p.width;
  uint x = i - y * p.width;
  int3 at = int3(x * p.scaled_width / p.width, y * p.scaled_height / p.height, 0);
  float d = depth_texels.Load(at);
  uint d24 = p.host == 1 ? Unorm16ToDepth24(d) : (p.host == 2 ? ScaledToDepth24(d) : UnitToDepth24(d));
  return d24 << 8 | (stencil_texels.Load(at) & 0xFF);
}

[numthreads(64, 1, 1)] void main(uint3 id : SV_DispatchThreadID) {
  uint i = id.y * p.row_span + id.x;
  if (i >= p.words) return;
  uint word;
  if (p.guest16 == 0) {
    word = Pixel(i);
  } else {
    uint first = 2 * i;
    word = Depth24To16(Pixel(first) >> 8);
    if (first + 1 < p.width * p.height) word |= Depth24To16(Pixel(first + 1) >> 8) << 16;
  }
  words.Store(i * 4, word);
}
)";

bool PlanDepthReduce(uint32_t width, uint32_t height, uint32_t scaled_width, uint32_t scaled_height,
                     uint32_t guest_bytes, VkFormat host, uint32_t d24, DepthReduceParams& params,
                     uint32_t& groups_x, uint32_t& groups_y) {
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels == 0 || (guest_bytes != 2 && guest_bytes != 4)) return false;
  // The pass multiplies a coordinate by the scaled size, and counts pixels
  // and bytes, in 32 bits.
  if (uint64_t{width} * scaled_width > UINT32_MAX ||
      uint64_t{height} * scaled_height > UINT32_MAX || pixels * 4 > UINT32_MAX)
    return false;
  params = {};
  params.width = width;
  params.height = height;
  params.scaled_width = scaled_width;
  params.scaled_height = scaled_height;
  params.words = static_cast<uint32_t>((pixels * guest_bytes + 3) / 4);
  params.host = host == VK_FORMAT_D16_UNORM || host == VK_FORMAT_D16_UNORM_S8_UINT
                    ? kDepthReduce16
                    : (IsD24(host) ? d24 : kDepthReduceUnit);
  params.guest16 = guest_bytes == 2 ? 1 : 0;
  const uint32_t groups = (params.words + kDepthReduceGroup - 1) / kDepthReduceGroup;
  groups_x = groups < kDepthReduceGroupsPerRow ? groups : kDepthReduceGroupsPerRow;
  groups_y = (groups + groups_x - 1) / groups_x;
  params.row_span = groups_x * kDepthReduceGroup;
  return true;
}

bool IsD24(VkFormat host) {
  return host == VK_FORMAT_D24_UNORM_S8_UINT || host == VK_FORMAT_X8_D24_UNORM_PACK32;
}

}  // namespace gpu::vulkan
