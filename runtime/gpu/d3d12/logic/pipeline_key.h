// The pipeline-state key of a draw and the translation of guest blend,
// comparison and stencil values into Direct3D 12's. The guest gives these
// in either the Direct3D or the graphics-chip numbering; both are accepted.
#pragma once

#include <cstdint>

#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/state/state.h"

namespace gpu::d3d12 {

// Zero-filled and hashed as a whole: fields that do not matter for a draw
// stay 0, so that states that do not matter never split pipelines.
struct PsoKey {
  uint64_t vs_key;
  uint64_t ps_key;
  uint16_t input_mask;
  uint8_t topology;
  uint32_t has_color;
  uint32_t has_depth;
  uint32_t elements[16];
  uint32_t blend;
  uint32_t src, dst;
  uint32_t equation;
  uint32_t write_mask;
  uint32_t depth_enable;
  uint32_t depth_write;
  uint32_t depth_func;
  uint32_t stencil_enable;
  uint32_t stencil_func;
  uint32_t stencil_read;
  uint32_t stencil_write;
  uint32_t stencil_fail;
  uint32_t stencil_depth_fail;
  uint32_t stencil_pass;
  uint32_t cull;
  uint32_t front_ccw;
  uint32_t fill;
  int32_t depth_bias;
  float slope_bias;
  uint32_t color_format;
};

// What the draw is bound to: the colour target's format (0 without one) and
// the depth target's host and guest width (0 without one).
struct BoundTargets {
  bool color = false;
  bool depth = false;
  uint32_t color_format = 0;
  uint32_t depth_scaled_width = 0;
  uint32_t depth_width = 0;
};

PsoKey MakePsoKey(const State& state, const Assembled& assembled, const BoundTargets& targets,
                  uint64_t vs_key, uint64_t ps_key);
uint64_t HashPsoKey(const PsoKey& key);

// The host colour write mask (bit 0 red, 1 green, 2 blue, 3 alpha) of the
// guest's word: small values are already host masks, larger ones are the
// chip's one-byte-per-channel form.
uint32_t ColorWriteMask(uint32_t guest);

uint32_t BlendFactor(uint32_t guest, bool alpha);
uint32_t BlendEquation(uint32_t guest);
uint32_t CompareFunction(uint32_t guest);
uint32_t StencilOperation(uint32_t guest);
uint32_t AddressModeOf(uint32_t guest);

// Guest render-state and method numbers the key reads.
constexpr uint32_t kMethodBlendEnable = 0x304;
constexpr uint32_t kMethodBlendSrc = 0x344;
constexpr uint32_t kMethodBlendDst = 0x348;
constexpr uint32_t kMethodBlendColor = 0x34C;
constexpr uint32_t kMethodBlendEquation = 0x350;
constexpr uint32_t kMethodDepthFunc = 0x354;
constexpr uint32_t kMethodColorMask = 0x358;
constexpr uint32_t kMethodDepthWrite = 0x35C;
constexpr uint32_t kMethodStencilWriteMask = 0x360;
constexpr uint32_t kMethodStencilFunc = 0x364;
constexpr uint32_t kMethodStencilRef = 0x368;
constexpr uint32_t kMethodStencilReadMask = 0x36C;
constexpr uint32_t kMethodStencilEnable = 0x370;
constexpr uint32_t kMethodStencilDepthFail = 0x374;
constexpr uint32_t kMethodStencilPass = 0x378;
constexpr uint32_t kMethodDepthEnable = 0x30C;
constexpr uint32_t kMethodBiasEnable = 0x338;
constexpr uint32_t kMethodSlopeBias = 0x384;
constexpr uint32_t kMethodBias = 0x388;
constexpr unsigned kRsFillMode = 139;
constexpr unsigned kRsDepthEnable = 143;
constexpr unsigned kRsStencilEnable = 144;
constexpr unsigned kRsStencilFail = 145;
constexpr unsigned kRsCullMode = 147;

}  // namespace gpu::d3d12
