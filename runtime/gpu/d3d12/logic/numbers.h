// The Direct3D 12 and DXGI numbers the renderer's decisions produce, written
// as plain integers so that the decisions build and are tested on every host.
// The Windows build checks each against the system headers (numbers_check.cpp
// beside the renderer).
#pragma once

#include <cstdint>

namespace gpu::d3d12 {

// DXGI formats.
enum DxgiFormat : uint32_t {
  kFormatNone = 0,
  kFormatRgba32Float = 2,
  kFormatRg32Float = 16,
  kFormatR32Float = 41,
  kFormatR32Uint = 42,
  kFormatR24G8Typeless = 44,
  kFormatD24S8 = 45,
  kFormatR24X8 = 46,  // the depth part of R24G8, for sampling
  kFormatR16Uint = 57,
  kFormatBc1 = 71,
  kFormatBc2 = 74,
  kFormatBc3 = 77,
  kFormatBgra8 = 87,
};

// Sampler filters.
enum Filter : uint32_t {
  kFilterPoint = 0x00,
  kFilterMipLinear = 0x01,
  kFilterMagLinear = 0x04,
  kFilterMinLinear = 0x10,
  kFilterLinear = 0x15,
  kFilterAnisotropic = 0x55,
  kFilterComparisonPoint = 0x80,
  kFilterComparisonLinearMipPoint = 0x94,
};

enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
  kBlendSrcAlphaSat = 11,
  kBlendFactor = 14,
  kBlendInvFactor = 15,
};

enum BlendOp : uint32_t {
  kBlendOpAdd = 1,
  kBlendOpSubtract = 2,
  kBlendOpRevSubtract = 3,
  kBlendOpMin = 4,
  kBlendOpMax = 5,
};

// Comparison functions, NEVER (1) to ALWAYS (8).
enum Comparison : uint32_t {
  kCompareNever = 1,
  kCompareLess = 2,
  kCompareEqual = 3,
  kCompareLessEqual = 4,
  kCompareGreater = 5,
  kCompareNotEqual = 6,
  kCompareGreaterEqual = 7,
  kCompareAlways = 8,
};

enum StencilOp : uint32_t {
  kStencilKeep = 1,
  kStencilZero = 2,
  kStencilReplace = 3,
  kStencilIncrSat = 4,
  kStencilDecrSat = 5,
  kStencilInvert = 6,
  kStencilIncr = 7,
  kStencilDecr = 8,
};

enum AddressMode : uint32_t {
  kAddressWrap = 1,
  kAddressMirror = 2,
  kAddressClamp = 3,
  kAddressBorder = 4,
};

// The present flag that lets a windowed swap chain tear without vertical sync.
constexpr uint32_t kPresentAllowTearing = 0x200;
// The swap-chain creation flag that permits it.
constexpr uint32_t kSwapChainAllowTearing = 0x800;

}  // namespace gpu::d3d12
