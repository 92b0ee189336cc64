/*
 * Condenses guest state, the assembled vertex layout and the bound targets into one key, which is
 * then hashed byte for byte. The key keeps blend, comparison and stencil values in guest
 * numbering; separate functions translate such values into Direct3D 12 numbers. Those translations
 * accept two numberings and send unlisted values to a default instead of failing.
 */
#include "runtime/gpu/d3d12/logic/pipeline_key.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/shaders/hash.h"

namespace gpu::d3d12 {
uint32_t ColorWriteMask(uint32_t guest) {
  if (guest < 16) return guest;
  // Gathers the low bit of each byte, red from bit 16 and blue from bit 0: 0x00010001 gives 5, red
  // and blue.
  return ((guest >> 16) & 1) | ((guest >> 8) & 1) << 1 | (guest & 1) << 2 |
         ((guest >> 24) & 1) << 3;
}

PsoKey MakePsoKey(const State& state, const Assembled& assembled, const BoundTargets& targets,
                  uint64_t vs_key, uint64_t ps_key) {
  PsoKey k;
  // Clears the padding along with the fields, because HashPsoKey reads every byte and stray ones
  // would give equal states different hashes.
  std::memset(&k, 0, sizeof k);
  k.vs_key = vs_key;
  k.ps_key = ps_key;
  k.input_mask = assembled.input_mask;
  k.topology = assembled.topology;
  k.has_color = targets.color ? 1 : 0;
  k.has_depth = targets.depth ? 1 : 0;
  for (unsigned r = 0; r < 16; ++r) {
    if (!(assembled.input_mask >> r & 1)) continue;
    const HostElement& e = assembled.elements[r];
    // Format 2, stream 1 and offset 12 pack into 0x000C0102.
    k.elements[r] =
        e.format | static_cast<uint32_t>(e.stream) << 8 | static_cast<uint32_t>(e.offset) << 16;
  }
  k.blend = state.Method(kMethodBlendEnable) != 0 ? 1 : 0;
  if (k.blend) {
    k.src = state.Method(kMethodBlendSrc);
    k.dst = state.Method(kMethodBlendDst);
    k.equation = state.Method(kMethodBlendEquation);
  }
  k.write_mask = ColorWriteMask(state.Method(kMethodColorMask));
  if (targets.depth) {
    k.depth_enable =
        state.Method(kMethodDepthEnable) != 0 || state.render_states[kRsDepthEnable] != 0;
    if (k.depth_enable) {
      k.depth_write = state.Method(kMethodDepthWrite) != 0 ? 1 : 0;
      const uint32_t f = state.Method(kMethodDepthFunc);
      // A function of 0 counts as 4, less-or-equal; CompareFunction by itself would turn 0 into
      // always.
      k.depth_func = f == 0 ? 4 : f;
    }
    k.stencil_enable =
        state.Method(kMethodStencilEnable) != 0 || state.render_states[kRsStencilEnable] != 0;
    if (k.stencil_enable) {
      k.stencil_func = state.Method(kMethodStencilFunc);
      k.stencil_read = state.Method(kMethodStencilReadMask) & 0xFF;
      k.stencil_write = state.Method(kMethodStencilWriteMask) & 0xFF;
      k.stencil_fail = state.render_states[kRsStencilFail];
      k.stencil_depth_fail = state.Method(kMethodStencilDepthFail);
      k.stencil_pass = state.Method(kMethodStencilPass);
    }
  }
  const uint32_t cull = state.render_states[kRsCullMode];
  const bool triangles = assembled.topology == kTopologyTriangles;
  // Culling applies to triangles alone, and just for these four values; 0x900 and 2 also make
  // counter-clockwise the front winding.
  k.cull = triangles && (cull == 0x900 || cull == 0x901 || cull == 2 || cull == 3) ? 1 : 0;
  k.front_ccw = cull == 0x900 || cull == 2 ? 1 : 0;
  k.fill = state.render_states[kRsFillMode];
  if (targets.depth && triangles && state.Method(kMethodBiasEnable) != 0) {
    // The method holds float bits. Dividing by z_scale and multiplying by the 24-bit maximum turns
    // the bias into whole 24-bit depth steps: 2.0 at a z_scale of 16777215 gives 2.
    k.depth_bias = static_cast<int32_t>(std::lroundf(
        std::bit_cast<float>(state.Method(kMethodBias)) * 16777215.0f / state.z_scale));
    // Depth changes less per pixel on a larger target, so the slope bias grows with the width:
    // 1280 host over 640 guest pixels doubles it. A guest width of 0 keeps the ratio at 1 and
    // avoids the division.
    const float ratio = targets.depth_width != 0 ? static_cast<float>(targets.depth_scaled_width) /
                                                       static_cast<float>(targets.depth_width)
                                                 : 1.0f;
    k.slope_bias = ratio * std::bit_cast<float>(state.Method(kMethodSlopeBias));
  }
  k.color_format = targets.color ? targets.color_format : 0;
  return k;
}

uint64_t HashPsoKey(const PsoKey& key) {
  return Hash(&key, sizeof key, kHashSeed);
}

// Direct3D 12 rejects colour factors in the alpha equation, so `alpha` swaps them for their alpha
// counterparts.
uint32_t BlendFactor(uint32_t f, bool alpha) {
  switch (f) {
    case 0:
      return kBlendZero;
    case 3:
    case 0x300:
      return alpha ? kBlendSrcAlpha : kBlendSrcColor;
    case 4:
    case 0x301:
      return alpha ? kBlendInvSrcAlpha : kBlendInvSrcColor;
    case 5:
    case 0x302:
      return kBlendSrcAlpha;
    case 6:
    case 0x303:
      return kBlendInvSrcAlpha;
    case 7:
    case 0x304:
      return kBlendDestAlpha;
    case 8:
    case 0x305:
      return kBlendInvDestAlpha;
    case 9:
    case 0x306:
      return alpha ? kBlendDestAlpha : kBlendDestColor;
    case 10:
    case 0x307:
      return alpha ? kBlendInvDestAlpha : kBlendInvDestColor;
    case 11:
    case 0x308:
      // Source-alpha-saturate is defined as 1 for the alpha channel.
      return alpha ? kBlendOne : kBlendSrcAlphaSat;
    case 14:
    case 0x8001:
    case 0x8003:
      return kBlendFactor;
    case 15:
    case 0x8002:
    case 0x8004:
      return kBlendInvFactor;
    default:
      return kBlendOne;
  }
}

uint32_t BlendEquation(uint32_t e) {
  switch (e) {
    case 2:
    case 0x800A:
      return kBlendOpSubtract;
    case 3:
    case 0x800B:
      return kBlendOpRevSubtract;
    case 4:
    case 0x8007:
      return kBlendOpMin;
    case 5:
    case 0x8008:
      return kBlendOpMax;
    default:
      return kBlendOpAdd;
  }
}

uint32_t CompareFunction(uint32_t f) {
  // Shifts 0x200..0x207 onto 1..8, so 0x203 becomes 4, less-or-equal. Values outside both ranges,
  // 0 and 8 among them, end as always.
  if (f >= 0x200 && f <= 0x207) return f - 0x1FF;
  if (f >= 1 && f <= 7) return f;
  return kCompareAlways;
}

uint32_t StencilOperation(uint32_t op) {
  switch (op) {
    case 0:
    case 2:
      return kStencilZero;
    case 3:
    case 0x1E01:
      return kStencilReplace;
    case 4:
    case 0x1E02:
      return kStencilIncrSat;
    case 5:
    case 0x1E03:
      return kStencilDecrSat;
    case 6:
    case 0x150A:
      return kStencilInvert;
    case 7:
    case 0x8507:
      return kStencilIncr;
    case 8:
    case 0x8508:
      return kStencilDecr;
    default:
      return kStencilKeep;
  }
}

uint32_t AddressModeOf(uint32_t m) {
  switch (m) {
    case 2:
    case 0x8370:
      return kAddressMirror;
    case 3:
    // Both clamp variants of each numbering share the one host clamp mode.
    case 5:
    case 0x2900:
    case 0x812F:
      return kAddressClamp;
    case 4:
    case 0x812D:
      return kAddressBorder;
    default:
      return kAddressWrap;
  }
}

}  // namespace gpu::d3d12
