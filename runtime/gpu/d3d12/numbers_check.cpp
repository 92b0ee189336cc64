// The renderer's decisions are written with plain numbers so that they build
// and are tested on every host; here each is held against the system's own
// Direct3D 12 and DXGI headers.
#include <d3d12.h>
#include <dxgi1_5.h>

#include "runtime/gpu/d3d12/logic/numbers.h"

namespace gpu::d3d12 {
namespace {

// Compares one of the renderer's constants with the system's at compile time, so a mismatch stops
// the build and costs nothing at run time.
template <class Ours, class Theirs>
constexpr bool Same(Ours ours, Theirs theirs) {
  // The two sides have different types, plain numbers against enumerations and macros, so both are
  // brought to uint32_t before they are compared.
  return static_cast<uint32_t>(ours) == static_cast<uint32_t>(theirs);
}

}  // namespace

// The number alone tells the device how to read the bytes, so a wrong one could name another valid
// format and go unnoticed until pictures look wrong.
static_assert(Same(kFormatRgba32Float, DXGI_FORMAT_R32G32B32A32_FLOAT));
static_assert(Same(kFormatRg32Float, DXGI_FORMAT_R32G32_FLOAT));
static_assert(Same(kFormatR32Float, DXGI_FORMAT_R32_FLOAT));
static_assert(Same(kFormatR32Uint, DXGI_FORMAT_R32_UINT));
// One depth buffer needs three related formats: typeless for the resource, D24S8 for the
// depth-stencil view and R24X8 for sampling its depth.
static_assert(Same(kFormatR24G8Typeless, DXGI_FORMAT_R24G8_TYPELESS));
static_assert(Same(kFormatD24S8, DXGI_FORMAT_D24_UNORM_S8_UINT));
static_assert(Same(kFormatR24X8, DXGI_FORMAT_R24_UNORM_X8_TYPELESS));
static_assert(Same(kFormatR16Uint, DXGI_FORMAT_R16_UINT));
// HostTextureFormat picks these three for DXT1, DXT3 and DXT5 textures, and Bgra8 for kinds it has
// no case for.
static_assert(Same(kFormatBc1, DXGI_FORMAT_BC1_UNORM));
static_assert(Same(kFormatBc2, DXGI_FORMAT_BC2_UNORM));
static_assert(Same(kFormatBc3, DXGI_FORMAT_BC3_UNORM));
static_assert(Same(kFormatBgra8, DXGI_FORMAT_B8G8R8A8_UNORM));

// Minifying, magnifying and mip filtering are chosen separately, so each mixture has its own
// value.
static_assert(Same(kFilterPoint, D3D12_FILTER_MIN_MAG_MIP_POINT));
static_assert(Same(kFilterMipLinear, D3D12_FILTER_MIN_MAG_POINT_MIP_LINEAR));
static_assert(Same(kFilterMagLinear, D3D12_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT));
static_assert(Same(kFilterMinLinear, D3D12_FILTER_MIN_LINEAR_MAG_MIP_POINT));
static_assert(Same(kFilterLinear, D3D12_FILTER_MIN_MAG_MIP_LINEAR));
static_assert(Same(kFilterAnisotropic, D3D12_FILTER_ANISOTROPIC));
// Comparison filters return the result of a depth test instead of the texel, so they must not be
// mixed up with the plain ones above.
static_assert(Same(kFilterComparisonPoint, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT));
static_assert(Same(kFilterComparisonLinearMipPoint,
                   D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT));

static_assert(Same(kBlendZero, D3D12_BLEND_ZERO) && Same(kBlendOne, D3D12_BLEND_ONE));
static_assert(Same(kBlendSrcColor, D3D12_BLEND_SRC_COLOR) &&
              Same(kBlendInvSrcColor, D3D12_BLEND_INV_SRC_COLOR));
static_assert(Same(kBlendSrcAlpha, D3D12_BLEND_SRC_ALPHA) &&
              Same(kBlendInvSrcAlpha, D3D12_BLEND_INV_SRC_ALPHA));
static_assert(Same(kBlendDestAlpha, D3D12_BLEND_DEST_ALPHA) &&
              Same(kBlendInvDestAlpha, D3D12_BLEND_INV_DEST_ALPHA));
static_assert(Same(kBlendDestColor, D3D12_BLEND_DEST_COLOR) &&
              Same(kBlendInvDestColor, D3D12_BLEND_INV_DEST_COLOR));
// Saturated source alpha is a source factor: the colour is scaled by the smaller of source alpha
// and 1 − destination alpha.
static_assert(Same(kBlendSrcAlphaSat, D3D12_BLEND_SRC_ALPHA_SAT));
// These two take their value from OMSetBlendFactor on the command list, not from a pixel.
static_assert(Same(kBlendFactor, D3D12_BLEND_BLEND_FACTOR) &&
              Same(kBlendInvFactor, D3D12_BLEND_INV_BLEND_FACTOR));

static_assert(Same(kBlendOpAdd, D3D12_BLEND_OP_ADD) &&
              Same(kBlendOpSubtract, D3D12_BLEND_OP_SUBTRACT));
// Subtract is source minus destination; the reversed form is destination minus source.
static_assert(Same(kBlendOpRevSubtract, D3D12_BLEND_OP_REV_SUBTRACT));
static_assert(Same(kBlendOpMin, D3D12_BLEND_OP_MIN) && Same(kBlendOpMax, D3D12_BLEND_OP_MAX));

// Direct3D 12 numbers its comparisons from 1, so a field left at zero is not "never".
static_assert(Same(kCompareNever, D3D12_COMPARISON_FUNC_NEVER) &&
              Same(kCompareLess, D3D12_COMPARISON_FUNC_LESS));
static_assert(Same(kCompareEqual, D3D12_COMPARISON_FUNC_EQUAL));
static_assert(Same(kCompareLessEqual, D3D12_COMPARISON_FUNC_LESS_EQUAL));
static_assert(Same(kCompareGreater, D3D12_COMPARISON_FUNC_GREATER));
static_assert(Same(kCompareNotEqual, D3D12_COMPARISON_FUNC_NOT_EQUAL));
static_assert(Same(kCompareGreaterEqual, D3D12_COMPARISON_FUNC_GREATER_EQUAL));
static_assert(Same(kCompareAlways, D3D12_COMPARISON_FUNC_ALWAYS));

static_assert(Same(kStencilKeep, D3D12_STENCIL_OP_KEEP) &&
              Same(kStencilZero, D3D12_STENCIL_OP_ZERO));
static_assert(Same(kStencilReplace, D3D12_STENCIL_OP_REPLACE));
// The saturating forms stop at 255 and 0, while Incr and Decr below wrap round.
static_assert(Same(kStencilIncrSat, D3D12_STENCIL_OP_INCR_SAT) &&
              Same(kStencilDecrSat, D3D12_STENCIL_OP_DECR_SAT));
static_assert(Same(kStencilInvert, D3D12_STENCIL_OP_INVERT));
static_assert(Same(kStencilIncr, D3D12_STENCIL_OP_INCR) &&
              Same(kStencilDecr, D3D12_STENCIL_OP_DECR));

// Addressing decides what a sample outside 0 to 1 reads; only border mode uses the sampler's
// border colour.
static_assert(Same(kAddressWrap, D3D12_TEXTURE_ADDRESS_MODE_WRAP));
static_assert(Same(kAddressMirror, D3D12_TEXTURE_ADDRESS_MODE_MIRROR));
static_assert(Same(kAddressClamp, D3D12_TEXTURE_ADDRESS_MODE_CLAMP));
static_assert(Same(kAddressBorder, D3D12_TEXTURE_ADDRESS_MODE_BORDER));

// Two separate flags: one goes with each Present call, the other belongs to the swap chain and
// must be there for the first to be accepted.
static_assert(Same(kPresentAllowTearing, DXGI_PRESENT_ALLOW_TEARING));
static_assert(Same(kSwapChainAllowTearing, DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING));

}  // namespace gpu::d3d12
