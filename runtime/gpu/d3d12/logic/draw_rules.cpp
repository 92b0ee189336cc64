/*
 * Translates guest draw state into host terms: scissor, blend colour, samplers and the stages
 * whose textures may be clamped. ClampStages reads the vertices themselves through
 * StoredInsideTexture and returns a mask with one bit per stage, the kind of decision StageSampler
 * takes as its clamp argument. ColorOf is the shared conversion for packed colours. The functions
 * only read the state passed to them and keep none of their own.
 */
#include "runtime/gpu/d3d12/logic/draw_rules.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"

namespace gpu::d3d12 {
namespace {

int32_t Clamp(int64_t v, int64_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, high));
}

// Texture-stage state words.
constexpr unsigned kTsAddressU = 0, kTsAddressV = 1, kTsAddressW = 2, kTsMag = 3, kTsMin = 4,
                   kTsMip = 5, kTsMipBias = 6, kTsMaxLevel = 7, kTsAnisotropy = 8, kTsBorder = 29;
constexpr unsigned kRsShadowFunc = 156;

// Shadow comparisons swap sides: the guest compares the texel with the
// reference, the host the reference with the texel.
constexpr uint32_t kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::array<float, 4> ColorOf(uint32_t argb) {
  // Moves alpha from the top byte to the end: 0x80FF0000 gives {1, 0, 0, 0.502}.
  return {static_cast<float>(argb >> 16 & 0xFF) / 255.0f,
          static_cast<float>(argb >> 8 & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
          static_cast<float>(argb >> 24) / 255.0f};
}

IntRect DrawScissor(const State& state, uint32_t scaled_width, uint32_t scaled_height,
                    uint32_t extent_width) {
  // The width's ratio serves both axes, and an unknown extent of zero means no scaling.
  const double k = extent_width != 0 ? static_cast<double>(scaled_width) / extent_width : 1.0;
  const Viewport& v = state.viewport;
  auto scale = [k](uint64_t value) { return static_cast<int64_t>(static_cast<double>(value) * k); };
  int64_t l = scale(v.x), t = scale(v.y);
  // Scales the far edge rather than the size, so that viewports which touch in the guest also
  // touch after truncation.
  int64_t r = scale(static_cast<uint64_t>(v.x) + v.width),
          b = scale(static_cast<uint64_t>(v.y) + v.height);
  // Only the first scissor is used. Its coordinates are taken as unsigned, so an x2 of -1 becomes
  // a huge value and limits nothing.
  if (state.scissor_count != 0) {
    const Scissor& s = state.scissors[0];
    l = std::max(l, scale(static_cast<uint32_t>(s.x1)));
    t = std::max(t, scale(static_cast<uint32_t>(s.y1)));
    r = std::min(r, scale(static_cast<uint32_t>(s.x2)));
    b = std::min(b, scale(static_cast<uint32_t>(s.y2)));
  }
  // A scissor that misses the viewport can leave left greater than right; the edges are not
  // swapped.
  return {Clamp(l, scaled_width), Clamp(t, scaled_height), Clamp(r, scaled_width),
          Clamp(b, scaled_height)};
}

std::array<float, 4> BlendColor(const State& state) {
  std::array<float, 4> c = ColorOf(state.Method(kMethodBlendColor));
  auto constant_alpha = [](uint32_t f) {
    return f == 14 || f == 0x8001 || f == 0x8003 || f == 0x8004;
  };
  if (constant_alpha(state.Method(kMethodBlendSrc)) ||
      constant_alpha(state.Method(kMethodBlendDst)) ||
      (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] > 0)) {
    // Copies alpha into the colour channels, so a factor that reads the constant channel by
    // channel finds alpha in each. A constant of 0x40000000 becomes about 0.251 in all four.
    c[0] = c[1] = c[2] = c[3];
  }
  return c;
}

namespace {

// Whether register r is fed as two floats that lie within 0..1 in every vertex.
bool StoredInsideTexture(const Assembled& a, unsigned r) {
  if (!(a.input_mask >> r & 1) || a.elements[r].format != kFormatRg32Float) return false;
  const HostElement& e = a.elements[r];
  const HostStream& s = a.streams[e.stream];
  // Checks the whole range once, so the reads in the loop below need no test of their own.
  if (!s.data || s.stride == 0 ||
      static_cast<uint64_t>(s.size) < static_cast<uint64_t>(a.vertices) * s.stride ||
      static_cast<uint64_t>(e.offset) + 8 > s.stride) {
    return false;
  }
  for (uint32_t i = 0; i < a.vertices; ++i) {
    float uv[2];
    std::memcpy(uv, s.data + static_cast<size_t>(i) * s.stride + e.offset, 8);
    for (float f : uv) {
      // Phrased as a negation so that NaN is refused too; the small margin admits coordinates that
      // rounding pushed just past an edge.
      if (!(f >= -0.0001f && f <= 1.0001f)) return false;
    }
  }
  return true;
}

constexpr unsigned kTexCoordRegister = 9;
constexpr unsigned kPlainLookup = 1;  // the combiners' two-dimensional texture program

}  // namespace

uint32_t ClampStages(const Assembled& a, bool program, const FixedKey& fixed,
                     const PixelKey& pixel) {
  // A program computes its coordinates in the shader, and converted vertices are not in the
  // streams, so neither can be judged here. The vertex limit bounds the scan made for each stage.
  if (program || !a.converted.empty() || a.vertices < 1 || a.vertices > 4096) return 0;
  uint32_t stages = 0;
  for (unsigned s = 0; s < 4; ++s) {
    const uint32_t c = fixed.coords[s];
    const bool passed_through =
        a.pretransformed || (c & 0x770) == 0;  // no generation, no transform
    if (!passed_through) continue;
    // Each stage has five bits, so stage 2 is read from bits 10 to 14.
    if (pixel.mode == 1 && (pixel.tex_modes >> 5 * s & 31) != kPlainLookup) continue;
    // The low two bits pick the coordinate set, registers 9 to 12, so several stages may test the
    // same one.
    if (StoredInsideTexture(a, kTexCoordRegister + (c & 3))) stages |= 1u << s;
  }
  return stages;
}

SamplerDesc StageSampler(const State& state, unsigned stage, const TexInfo& info, bool clamp,
                         uint32_t anisotropy, uint32_t view_mips) {
  const auto& t = state.texture_states[stage];
  const uint32_t min = t[kTsMin], mag = t[kTsMag], mip = t[kTsMip];
  SamplerDesc d;
  // Gives fields that the branches below skip, such as comparison or max_anisotropy, a value of
  // zero.
  std::memset(&d, 0, sizeof d);
  uint32_t a = min == 3 || mag == 3 ? std::max(1u, t[kTsAnisotropy]) : 1u;
  // The caller's anisotropy replaces the guest's only where mipmaps are really in use: a filtered
  // minification, mips enabled and more than one level in the view. Comparison samplers are left
  // out.
  if (min > 1 && mip != 0 && anisotropy != 0 && view_mips > 1 && info.compare == 0) a = anisotropy;
  if (info.compare != 0) {
    d.filter = min < 2 && mag < 2 ? kFilterComparisonPoint : kFilterComparisonLinearMipPoint;
    // The table counts from 0 and the functions from 1: less (2) reads entry 1, which is 4, and
    // becomes greater (5).
    d.comparison = kSwap[CompareFunction(state.render_states[kRsShadowFunc]) - 1] + 1;
  } else if (a >= 2) {
    d.filter = kFilterAnisotropic;
    d.max_anisotropy = std::min(a, 16u);
  } else {
    d.filter = (min > 1 ? uint32_t{kFilterMinLinear} : 0u) |
               (mag > 1 ? uint32_t{kFilterMagLinear} : 0u) |
               (mip == 2 ? uint32_t{kFilterMipLinear} : 0u);
  }
  // With coordinates inside 0..1, wrapping shows only where filtering at an edge would blend in
  // the opposite edge, and clamping prevents that. Address modes other than 1 are kept.
  d.address_u = clamp && t[kTsAddressU] == 1 ? kAddressClamp : AddressModeOf(t[kTsAddressU]);
  d.address_v = clamp && t[kTsAddressV] == 1 ? kAddressClamp : AddressModeOf(t[kTsAddressV]);
  d.address_w = AddressModeOf(t[kTsAddressW]);
  const float bias = std::bit_cast<float>(t[kTsMipBias]);
  // An infinite or NaN bias becomes 0; finite ones are held to the range given here.
  d.mip_bias = std::isfinite(bias) ? std::clamp(bias, -16.0f, 15.99f) : 0.0f;
  const std::array<float, 4> border = ColorOf(t[kTsBorder]);
  std::copy(border.begin(), border.end(), d.border);
  // The guest's level is the most detailed one allowed, so it becomes the lower limit. Without
  // mipmapping the upper limit equals it, which pins sampling to that level.
  d.min_lod = std::min(15.99f, static_cast<float>(t[kTsMaxLevel]));
  d.max_lod = mip != 0 ? FLT_MAX : d.min_lod;
  return d;
}

}  // namespace gpu::d3d12
