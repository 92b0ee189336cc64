// Everything a draw's graphics pipeline depends on, as one zero-filled block
// compared and hashed whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/gpu/vulkan/vk.h"

namespace gpu {
struct State;
struct Assembled;
}  // namespace gpu

namespace gpu::vulkan {

struct PipelineKey {
  uint64_t vertex_module;
  uint64_t pixel_module;
  uint32_t attribute_mask;
  uint32_t primitive_class;  // 0 points, 1 lines, 2 triangles
  uint32_t strip;
  uint32_t cull_enable;
  uint32_t cull_clockwise;
  uint32_t blend_enable;
  uint32_t blend_source, blend_destination, blend_equation;
  uint32_t write_mask;  // Vulkan's R 1, G 2, B 4, A 8
  uint32_t depth_test, depth_write, depth_function;
  uint32_t stencil_enable;
  uint32_t has_depth;
  // Stencil words are part of the pipeline too: without them two draws that
  // differ only in stencil operations would share one pipeline.
  uint32_t stencil_fail, stencil_depth_fail, stencil_pass, stencil_function;
  uint32_t stencil_read_mask, stencil_write_mask;
  uint32_t attribute_formats[16];
  uint32_t attribute_streams[16];
  uint32_t attribute_offsets[16];
  uint32_t stream_strides[16];

  bool operator==(const PipelineKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct PipelineKeyHash {
  size_t operator()(const PipelineKey& k) const;
};

// Fills the key from the draw (modules are set by the caller).
PipelineKey MakePipelineKey(const State& state, const Assembled& assembled, bool has_depth);

// Translations of the console's words into Vulkan's.
VkFormat AttributeFormat(uint32_t dxgi);
VkCompareOp CompareOp(uint32_t v);
VkStencilOp StencilOp(uint32_t v);
VkBlendOp BlendOp(uint32_t v);
VkBlendFactor BlendFactor(uint32_t factor, bool alpha);
// The console's colour write mask (either packing) as Vulkan's four bits.
uint32_t WriteMask(uint32_t method);
// One attribute per fed register in register order; locations count the fed
// registers (0, 1, 2, ...), as the generated shaders declare their inputs.
std::vector<VkVertexInputAttributeDescription> VertexAttributes(const PipelineKey& key);
// The blend colour (R, G, B, A) / 255; all four the alpha when a blend
// factor reads the constant alpha.
void BlendConstants(const State& state, float* out);

}  // namespace gpu::vulkan
