// The guest's depth-buffer words made from what a copy of a Vulkan depth
// image gives: the depth aspect's texels and the stencil aspect's bytes.
#pragma once

#include <cstdint>

#include "runtime/gpu/vulkan/vk.h"

namespace gpu::vulkan {

// Bytes per texel of the depth aspect's copy of a `host` depth format.
uint32_t HostDepthBytes(VkFormat host);

// Bytes per guest word for a guest depth format code: 4 for the linear
// D24S8, 2 for the linear D16; 0 for every other format (the float ones,
// and swizzled layouts the processor cannot address by rows), which are
// not read back.
uint32_t GuestDepthBytes(uint32_t guest_format);

// One host depth texel (HostDepthBytes bytes of `host`) as a 24-bit depth,
// 0 nearest, 0xFFFFFF farthest.
uint32_t Depth24(VkFormat host, const uint8_t* texel);

// The guest word for a 24-bit depth and a stencil value: depth in the top
// 24 bits and stencil in the low 8 for D24S8; depth alone, scaled to 16
// bits, for D16.
uint32_t GuestDepthWord(uint32_t guest_format, uint32_t depth24, uint8_t stencil);

}  // namespace gpu::vulkan
