/*
 * Turns copied host depth texels into guest depth words in two steps: Depth24 brings a host format
 * to a common 24-bit depth, and GuestDepthWord packs that depth for the guest, so neither side
 * depends on the other's formats.
 */
#include "runtime/gpu/vulkan/depth_words.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/gpu/formats/format_table.h"

namespace gpu::vulkan {
namespace {

constexpr uint32_t kMax24 = 0xFFFFFF, kMax16 = 0xFFFF;

}  // namespace

uint32_t HostDepthBytes(VkFormat host) {
  return host == VK_FORMAT_D16_UNORM || host == VK_FORMAT_D16_UNORM_S8_UINT ? 2 : 4;
}

uint32_t GuestDepthBytes(uint32_t guest_format) {
  switch (guest_format) {
    case kFormatLinD24S8:
      return 4;
    case kFormatLinD16:
      return 2;
    default:
      return 0;
  }
}

uint32_t Depth24(VkFormat host, const uint8_t* texel) {
  switch (host) {
    case VK_FORMAT_D16_UNORM:
    case VK_FORMAT_D16_UNORM_S8_UINT: {
      uint16_t v;
      std::memcpy(&v, texel, 2);
      // The product needs up to 40 bits, hence the 64-bit step; adding half the divisor rounds to
      // nearest, so 0x8000 gives 0x800080.
      return static_cast<uint32_t>((uint64_t{v} * kMax24 + kMax16 / 2) / kMax16);
    }
    case VK_FORMAT_D32_SFLOAT:
    case VK_FORMAT_D32_SFLOAT_S8_UINT: {
      float f;
      std::memcpy(&f, texel, 4);
      if (!(f > 0.0f)) return 0;  // NaN as nearest, like 0
      // A float times a 24-bit integer is exact in double, so only lround rounds: 0.5 gives
      // 8388607.5, then 0x800000.
      return static_cast<uint32_t>(std::lround(std::min(f, 1.0f) * double{kMax24}));
    }
    default: {
      // X8_D24: the top eight bits of the copied word are undefined.
      uint32_t v;
      std::memcpy(&v, texel, 4);
      return v & kMax24;
    }
  }
}

uint32_t GuestDepthWord(uint32_t guest_format, uint32_t depth24, uint8_t stencil) {
  if (GuestDepthBytes(guest_format) == 2)
    return static_cast<uint32_t>((uint64_t{depth24} * kMax16 + kMax24 / 2) / kMax24);
  return depth24 << 8 | stencil;
}

}  // namespace gpu::vulkan
