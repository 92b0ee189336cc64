// Keys from the captured state: only what changes the generated text, so
// that equal configurations share one compiled shader.
#include <algorithm>

#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"

namespace gpu {
namespace {

// Render states read here (the guest library's indices).
constexpr unsigned kRsLighting = 102, kRsSpecular = 103, kRsLocalViewer = 104, kRsColorVertex = 105,
                   kRsSpecularSource = 110, kRsDiffuseSource = 111, kRsAmbientSource = 112,
                   kRsEmissiveSource = 113, kRsShaderStageModes = 136, kRsTwoSidedLighting = 141,
                   kRsNormalize = 142;
// Texture-stage states.
constexpr unsigned kTsAlphaKill = 11, kTsColorOp = 12, kTsColorArg0 = 13, kTsColorArg1 = 14,
                   kTsColorArg2 = 15, kTsAlphaOp = 16, kTsAlphaArg0 = 17, kTsAlphaArg1 = 18,
                   kTsAlphaArg2 = 19, kTsResultArg = 20, kTsTransformFlags = 21, kTsCoordIndex = 28;
constexpr unsigned kAlphaKillEnabled = 4;
constexpr unsigned kProjectedFlag = 0x100;
// The shade-mode method and its flat value.
constexpr uint32_t kShadeModeMethod = 0x37C, kFlat = 0x1D00;
// Pixel-shader definition words.
constexpr int kDefAlphaIn = 0, kDefFinalAbcd = 8, kDefFinalEfg = 9, kDefAlphaOut = 26,
              kDefRgbIn = 34, kDefCompareMode = 42, kDefRgbOut = 45, kDefControl = 53,
              kDefDotMapping = 55, kDefInputTexture = 56;

bool ProgramBound(const State& state) {
  return (state.vs_handle & 1) && state.vs && !state.vs->program.empty();
}

// A stage's texture mode after what the bound texture allows: projected and
// cube lookups take the lookup the texture needs, and a stage without a
// texture keeps only the modes that sample nothing.
unsigned NormalisedMode(unsigned mode, const TexInfo& tex) {
  if (tex.kind == TexInfo::kNone) return ModeSamplesNothing(mode) ? mode : 0;
  if (mode >= 1 && mode <= 3) {
    if (tex.kind == TexInfo::kVolume) return 2;
    if (tex.kind == TexInfo::kCube) return 3;
    return tex.compare ? 2 : 1;  // the depth-compare lookup needs z
  }
  if (mode == 13 || mode == 14) return tex.kind == TexInfo::kCube ? 14 : 13;
  return mode;
}

// Components that coordinate set `set` supplies.
uint32_t SuppliedComponents(const State& state, unsigned set) {
  if ((state.vs_handle & 1) && state.vs) {
    const uint32_t type = state.vs->inputs[9 + set].type;
    if (type == 0x16 || type >= 0x50) return 3;
    uint32_t n = std::min<uint32_t>(type >> 4, 4);
    return n == 0 ? 2 : n;
  }
  // A flexible vertex format: two bits per set from bit 16.
  static constexpr uint32_t kFvfSizes[4] = {2, 3, 4, 1};
  return kFvfSizes[(state.vs_handle >> (16 + 2 * set)) & 3];
}

}  // namespace

PixelKey MakePixelKey(const State& state, const TexInfo* tex) {
  PixelKey key;
  std::memset(&key, 0, sizeof key);
  std::copy(tex, tex + 4, key.tex_info);
  for (unsigned s = 0; s < 4; ++s)
    if (state.texture_states[s][kTsAlphaKill] == kAlphaKillEnabled) key.alpha_kill |= 1u << s;
  key.flat = state.Method(kShadeModeMethod) == kFlat;
  key.two_sided = state.render_states[kRsTwoSidedLighting] != 0;

  if (state.ps) {
    const auto& def = state.ps->def;
    key.mode = 1;
    key.control = def[kDefControl];
    std::copy(&def[kDefRgbIn], &def[kDefRgbIn] + 8, key.rgb_in);
    std::copy(&def[kDefRgbOut], &def[kDefRgbOut] + 8, key.rgb_out);
    std::copy(&def[kDefAlphaIn], &def[kDefAlphaIn] + 8, key.alpha_in);
    std::copy(&def[kDefAlphaOut], &def[kDefAlphaOut] + 8, key.alpha_out);
    key.final_abcd = def[kDefFinalAbcd];
    key.final_efg = def[kDefFinalEfg];
    key.compare_mode = def[kDefCompareMode];
    key.dot_mapping = def[kDefDotMapping];
    key.input_texture = def[kDefInputTexture];
    const uint32_t modes = state.render_states[kRsShaderStageModes];
    for (unsigned s = 0; s < 4; ++s)
      key.tex_modes |= NormalisedMode((modes >> (5 * s)) & 31, tex[s]) << (5 * s);
    return key;
  }

  const bool program = ProgramBound(state);
  for (unsigned s = 0; s < 4; ++s) {
    const auto& ts = state.texture_states[s];
    key.stages[s] = StageWords{ts[kTsColorOp],   ts[kTsColorArg1], ts[kTsColorArg2],
                               ts[kTsColorArg0], ts[kTsAlphaOp],   ts[kTsAlphaArg1],
                               ts[kTsAlphaArg2], ts[kTsAlphaArg0], ts[kTsResultArg]};
    if (program || (ts[kTsTransformFlags] & kProjectedFlag)) key.projected |= 1u << s;
    // The first disabled stage is kept as it is; nothing after it counts.
    if (ts[kTsColorOp] <= 1) break;
  }
  return key;
}

FixedKey MakeFixedKey(const State& state) {
  FixedKey key;
  std::memset(&key, 0, sizeof key);
  const auto& rs = state.render_states;
  if (rs[kRsLighting]) {
    key.flags = FixedKey::kLighting | (rs[kRsSpecular] ? FixedKey::kSpecular : 0) |
                (rs[kRsLocalViewer] ? FixedKey::kLocalViewer : 0) |
                (rs[kRsNormalize] ? FixedKey::kNormalize : 0);
    if (rs[kRsColorVertex]) {
      key.flags |= (rs[kRsDiffuseSource] & 3) << FixedKey::kDiffuseShift |
                   (rs[kRsSpecularSource] & 3) << FixedKey::kSpecularShift |
                   (rs[kRsAmbientSource] & 3) << FixedKey::kAmbientShift |
                   (rs[kRsEmissiveSource] & 3) << FixedKey::kEmissiveShift;
    }
    for (unsigned i = 0; i < kLights; ++i)
      if (state.light_mask & (1u << i)) key.lights |= (state.lights[i].type & 3) << (2 * i);
  }
  // Coordinates are keyed whether or not lighting is on.
  for (unsigned s = 0; s < 4; ++s) {
    const uint32_t c = state.texture_states[s][kTsCoordIndex];
    const uint32_t t = state.texture_states[s][kTsTransformFlags];
    key.coords[s] = (c & 3) | ((c >> 12) & 0x70) | ((t << 8) & 0x700) | ((t << 3) & 0x800) |
                    SuppliedComponents(state, c & 3) << 12;
  }
  return key;
}

}  // namespace gpu
