// What the renderer last recorded into the frame's command buffer for draws:
// the bound pipeline, descriptor set and its dynamic offsets, the dynamic
// states and the vertex and index buffers. A draw records a command only when
// its value differs from the one kept here, so a steady run of draws records
// little more than the draws themselves.
//
// The record is forgotten whenever a command buffer begins and whenever a
// target render pass begins: from then on nothing is assumed to be bound.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/gpu/vulkan/vk.h"

namespace gpu::vulkan {

struct CommandState {
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  uint32_t dynamic_offsets[2] = {};
  bool viewport_set = false;
  VkViewport viewport{};
  bool scissor_set = false;
  VkRect2D scissor{};
  bool blend_set = false;
  float blend[4] = {};
  bool stencil_set = false;
  uint32_t stencil_reference = 0;
  // Binding 0 is the dynamic buffer from its first byte: a one-stream draw
  // then names its vertices by their first index instead of a new binding.
  bool stream_at_start = false;
  bool index_bound = false;
  VkIndexType index_type = VK_INDEX_TYPE_UINT16;

  void Forget() { *this = CommandState{}; }
};

// Bitwise equality of two plain values (viewports, rectangles, float
// arrays): a value that compares equal records the very same command.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace gpu::vulkan
