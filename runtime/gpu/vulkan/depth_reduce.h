// The compute pass that brings a depth buffer drawn at the render scale down
// to the guest's size and words on the device, so that a read-back copies
// only the guest's bytes to the host and writes them with plain copies.
#pragma once

#include <cstdint>

#include "runtime/gpu/vulkan/vk.h"

namespace gpu::vulkan {

// The pass's HLSL: the depth aspect at t0, the stencil aspect at t1 (both
// sampled views of the depth image), the guest's words written tightly
// packed, row after row, to the storage buffer at u0.
extern const char kDepthReduceHlsl[];

// The layout a depth image is sampled in by the pass.
constexpr VkImageLayout kDepthSampled = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;

// Invocations per work group along x, and the most groups a dispatch lays
// along x before it starts another row of groups.
constexpr uint32_t kDepthReduceGroup = 64, kDepthReduceGroupsPerRow = 1024;

// What the pass is told, as its push constants.
struct DepthReduceParams {
  uint32_t width, height;                // guest size
  uint32_t scaled_width, scaled_height;  // the image's size
  uint32_t words;                        // 32-bit words to write
  uint32_t host;                         // how the depth aspect's samples read
  uint32_t guest16;                      // 1: the guest's D16, two pixels a word
  uint32_t row_span;                     // invocations in one row of groups
};
// How the depth aspect's sampled value reads: a value in [0, 1] taken at its
// full precision (D32 float, and D24 unorm on a device that converts it
// exactly); a 16-bit unorm; or a 24-bit unorm v that the device sampled as
// v times the float nearest 1 / 0xFFFFFF (lavapipe does), which is not
// within half a step of v / 0xFFFFFF above 0xC00000.
constexpr uint32_t kDepthReduceUnit = 0, kDepthReduce16 = 1, kDepthReduceScaled24 = 2;

// The pass's parameters and work-group counts for a guest surface of
// `width` x `height` words of `guest_bytes` drawn at `scaled_width` x
// `scaled_height` in `host`, whose D24 samples read as `d24`; false when the
// sizes are beyond the pass's 32-bit arithmetic.
bool PlanDepthReduce(uint32_t width, uint32_t height, uint32_t scaled_width, uint32_t scaled_height,
                     uint32_t guest_bytes, VkFormat host, uint32_t d24, DepthReduceParams& params,
                     uint32_t& groups_x, uint32_t& groups_y);

// Whether `host` stores its depth as a 24-bit unorm.
bool IsD24(VkFormat host);

}  // namespace gpu::vulkan
