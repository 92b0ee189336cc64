/*
 * Condenses a draw's render state into a PipelineKey and turns the guest's words in that key into
 * Vulkan enums. MakePipelineKey copies most words untranslated; the translators are meant for the
 * moment a pipeline is built from the key. Words that cannot matter for a draw, such as stencil
 * operations while stencil is off, stay zero, so draws that differ only there share one key. Blend
 * constants are not part of the key and are worked out separately by BlendConstants. The functions
 * keep no state between calls.
 */
#include "runtime/gpu/vulkan/pipeline_key.h"

#include <algorithm>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/state/state.h"

namespace gpu::vulkan {
namespace {

// Render states and methods the pipeline reads.
constexpr unsigned kRsZEnable = 143, kRsStencilEnable = 144, kRsStencilFail = 145,
                   kRsCullMode = 147;
// These are passed to State::Method, while the kRs numbers index render_states; the two sets are
// not interchangeable.
constexpr uint32_t kMBlendEnable = 0x304, kMDepthTest = 0x30C, kMBlendSource = 0x344,
                   kMBlendDestination = 0x348, kMBlendColor = 0x34C, kMBlendEquation = 0x350,
                   kMDepthFunction = 0x354, kMWriteMask = 0x358, kMDepthWrite = 0x35C,
                   kMStencilWriteMask = 0x360, kMStencilFunction = 0x364, kMStencilReadMask = 0x36C,
                   kMStencilEnable = 0x370, kMStencilDepthFail = 0x374, kMStencilPass = 0x378;

}  // namespace

// Hashes the raw bytes, padding included, to agree with the memcmp in operator==. A key with stray
// bytes would miss its own entry.
size_t PipelineKeyHash::operator()(const PipelineKey& k) const {
  return Hash(&k, sizeof k, kHashSeed);
}

// A value up to 15 is taken as already packed. Otherwise one flag per byte is gathered: bit 16 is
// red, bit 8 green, bit 0 blue, bit 24 alpha. So 0x01010101 gives 15 and 0x00010100 gives 3.
uint32_t WriteMask(uint32_t m) {
  if (m <= 15) return m;
  return ((m >> 16) & 1) | ((m >> 8) & 1) << 1 | (m & 1) << 2 | ((m >> 24) & 1) << 3;
}

PipelineKey MakePipelineKey(const State& state, const Assembled& a, bool has_depth) {
  PipelineKey k;
  // The zero fill is needed for the tail as well as the fields: two 64-bit and 85 32-bit members
  // make 356 bytes, which 8-byte alignment pads to 360. Unset padding would make equal draws
  // compare unequal.
  std::memset(&k, 0, sizeof k);
  k.attribute_mask = a.input_mask;
  k.primitive_class = a.topology;
  k.strip = a.strip;
  const uint32_t cull = state.render_states[kRsCullMode];
  // Both numberings of the cull direction are accepted; a different value turns culling off. Lines
  // and points get cull_enable 0 whatever the state says.
  const bool culls = cull == 0x900 || cull == 0x901 || cull == 2 || cull == 3;
  k.cull_enable = culls && a.topology == kTopologyTriangles;
  k.cull_clockwise = cull == 0x900 || cull == 2;
  k.blend_enable = state.Method(kMBlendEnable) != 0;
  if (k.blend_enable) {
    k.blend_source = state.Method(kMBlendSource);
    k.blend_destination = state.Method(kMBlendDestination);
    k.blend_equation = state.Method(kMBlendEquation);
  }
  k.write_mask = WriteMask(state.Method(kMWriteMask));
  k.has_depth = has_depth;
  if (has_depth) {
    k.depth_test = state.render_states[kRsZEnable] != 0 || state.Method(kMDepthTest) != 0;
    k.depth_write = state.Method(kMDepthWrite) != 0;
    // A zero word counts as 4, which CompareOp turns into less-or-equal.
    k.depth_function = state.Method(kMDepthFunction) ? state.Method(kMDepthFunction) : 4;
    k.stencil_enable =
        state.render_states[kRsStencilEnable] != 0 || state.Method(kMStencilEnable) != 0;
    if (k.stencil_enable) {
      k.stencil_fail = state.render_states[kRsStencilFail];
      k.stencil_depth_fail = state.Method(kMStencilDepthFail);
      k.stencil_pass = state.Method(kMStencilPass);
      k.stencil_function = state.Method(kMStencilFunction);
      k.stencil_read_mask = state.Method(kMStencilReadMask) & 0xFF;
      k.stencil_write_mask = state.Method(kMStencilWriteMask) & 0xFF;
    }
  }
  // Registers the draw does not feed keep zeros, so leftovers in their elements cannot split the
  // key.
  for (unsigned r = 0; r < 16; ++r) {
    if (!(a.input_mask & (1u << r))) continue;
    k.attribute_formats[r] = a.elements[r].format;
    k.attribute_streams[r] = a.elements[r].stream;
    k.attribute_offsets[r] = a.elements[r].offset;
  }
  for (unsigned s = 0; s < std::min<uint32_t>(a.stream_count, 16); ++s)
    k.stream_strides[s] = a.streams[s].stride;
  return k;
}

std::vector<VkVertexInputAttributeDescription> VertexAttributes(const PipelineKey& key) {
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (uint32_t r = 0; r < 16; ++r) {
    if (!(key.attribute_mask & (1u << r))) continue;
    // The size before the push is the location: mask 0b1001 puts register 0 at location 0 and
    // register 3 at location 1.
    attributes.push_back({static_cast<uint32_t>(attributes.size()), key.attribute_streams[r],
                          AttributeFormat(key.attribute_formats[r]), key.attribute_offsets[r]});
  }
  return attributes;
}

namespace {

bool ReadsConstantAlpha(uint32_t f) {
  return f == 14 || f == 0x8001 || f == 0x8003 || f == 0x8004;
}

}  // namespace

void BlendConstants(const State& state, float* out) {
  const uint32_t c = state.Method(kMBlendColor);
  // The word is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives red 1.0
  // and alpha 128/255, about 0.502.
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
  if (ReadsConstantAlpha(state.Method(kMBlendSource)) ||
      ReadsConstantAlpha(state.Method(kMBlendDestination)))
    out[0] = out[1] = out[2] = out[3];
}

VkFormat AttributeFormat(uint32_t dxgi) {
  switch (dxgi) {
    case 6:
      return VK_FORMAT_R32G32B32_SFLOAT;
    case 13:
      return VK_FORMAT_R16G16B16A16_SNORM;
    case 14:
      return VK_FORMAT_R16G16B16A16_SINT;
    case 16:
      return VK_FORMAT_R32G32_SFLOAT;
    case 28:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case 37:
      return VK_FORMAT_R16G16_SNORM;
    case 38:
      return VK_FORMAT_R16G16_SINT;
    case 41:
      return VK_FORMAT_R32_SFLOAT;
    case 42:
      return VK_FORMAT_R32_UINT;
    case 49:
      return VK_FORMAT_R8G8_UNORM;
    case 58:
      return VK_FORMAT_R16_SNORM;
    case 59:
      return VK_FORMAT_R16_SINT;
    case 61:
      return VK_FORMAT_R8_UNORM;
    case 87:
      return VK_FORMAT_B8G8R8A8_UNORM;
    default:
      // Numbers not listed are read as four 32-bit floats, so the vertex fetch takes 16 bytes for
      // them.
      return VK_FORMAT_R32G32B32A32_SFLOAT;
  }
}

// Both numberings follow the order of VkCompareOp, one from 1 and one from 0x200, so a subtraction
// is enough: 4 and 0x203 both become 3, VK_COMPARE_OP_LESS_OR_EQUAL. Values outside both ranges
// always pass.
VkCompareOp CompareOp(uint32_t v) {
  if (v >= 1 && v <= 8) return static_cast<VkCompareOp>(v - 1);
  if (v >= 0x200 && v <= 0x207) return static_cast<VkCompareOp>(v - 0x200);
  return VK_COMPARE_OP_ALWAYS;
}

VkStencilOp StencilOp(uint32_t v) {
  switch (v) {
    case 0:
    case 2:
      return VK_STENCIL_OP_ZERO;
    case 3:
    case 0x1E01:
      return VK_STENCIL_OP_REPLACE;
    case 4:
    case 0x1E02:
      return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
    case 5:
    case 0x1E03:
      return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    case 6:
    case 0x150A:
      return VK_STENCIL_OP_INVERT;
    case 7:
    case 0x8507:
      return VK_STENCIL_OP_INCREMENT_AND_WRAP;
    case 8:
    case 0x8508:
      return VK_STENCIL_OP_DECREMENT_AND_WRAP;
    default:
      return VK_STENCIL_OP_KEEP;
  }
}

VkBlendOp BlendOp(uint32_t v) {
  switch (v) {
    case 2:
    case 0x800A:
      return VK_BLEND_OP_SUBTRACT;
    case 3:
    case 0x800B:
      return VK_BLEND_OP_REVERSE_SUBTRACT;
    case 4:
    case 0x8007:
      return VK_BLEND_OP_MIN;
    case 5:
    case 0x8008:
      return VK_BLEND_OP_MAX;
    default:
      return VK_BLEND_OP_ADD;
  }
}

VkBlendFactor BlendFactor(uint32_t f, bool alpha) {
  // In VkBlendFactor each source or destination alpha factor lies 4 above its colour counterpart:
  // 2 is SRC_COLOR and 6 is SRC_ALPHA. Adding 4 therefore gives the alpha equation the alpha form
  // of a colour factor.
  const int a = alpha ? 4 : 0;
  switch (f) {
    case 0:
      return VK_BLEND_FACTOR_ZERO;
    case 3:
    case 0x300:
      return static_cast<VkBlendFactor>(2 + a);
    case 4:
    case 0x301:
      return static_cast<VkBlendFactor>(3 + a);
    case 5:
    case 0x302:
      return VK_BLEND_FACTOR_SRC_ALPHA;
    case 6:
    case 0x303:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case 7:
    case 0x304:
      return VK_BLEND_FACTOR_DST_ALPHA;
    case 8:
    case 0x305:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case 9:
    case 0x306:
      return static_cast<VkBlendFactor>(4 + a);
    case 10:
    case 0x307:
      return static_cast<VkBlendFactor>(5 + a);
    case 11:
    case 0x308:
      return alpha ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case 14:
    case 0x8001:
    case 0x8003:
      return VK_BLEND_FACTOR_CONSTANT_ALPHA;
    case 15:
    case 0x8002:
    case 0x8004:
      return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
    default:
      return VK_BLEND_FACTOR_ONE;
  }
}

}  // namespace gpu::vulkan
