/*
 * Turns guest state into the constant block of a draw and into the keys under which its shaders
 * are cached. FillDrawConstants first writes what does not depend on fixed-function transforms,
 * then stops unless in.transform is set; matrices, material and lights come after that point. Many
 * fields are written only under a condition, so the block must arrive zeroed or values of an
 * earlier draw would remain. VertexShaderKey also stores a program's hash in its shader, so that
 * later draws need not hash the program again.
 */
#include "runtime/gpu/d3d12/logic/draw_constants.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/gpu/d3d12/logic/draw_rules.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/shaders/hash.h"

namespace gpu::d3d12 {
namespace {

using M = std::array<float, 16>;  // row-major, acting on row vectors

// With row vectors the left factor acts first: Mul(world, view) applies world, then view.
M Mul(const M& a, const M& b) {
  M r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  }
  return r;
}

// Stored as columns, so that a shader's mul(v, m) computes v × M.
void Store(const M& m, float* out) {
  // The translation in m[12], m[13] and m[14] lands in out[3], out[7] and out[11].
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) out[col * 4 + row] = m[row * 4 + col];
  }
}

void Put(float* out, const std::array<float, 4>& v) {
  std::memcpy(out, v.data(), 16);
}

// The transpose of the inverse of the upper-left 3 × 3 (zero when singular).
M NormalMatrix(const M& m) {
  const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9],
              i = m[10];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // The fourth row and column stay zero, so a translation does not affect normals.
  M r{};
  if (det == 0) return r;
  // A scale of 2 along x has determinant 2 and gives factors 0.5, 1 and 1, which keep normals
  // perpendicular to the stretched surface.
  const float k = 1.0f / det;
  // inverse[row][col] = cofactor[col][row] / det; its transpose is cofactor[row][col] / det.
  r[0] = (e * i - f * h) * k;
  r[1] = -(d * i - f * g) * k;
  r[2] = (d * h - e * g) * k;
  r[4] = -(b * i - c * h) * k;
  r[5] = (a * i - c * g) * k;
  r[6] = -(a * h - b * g) * k;
  r[8] = (b * f - c * e) * k;
  r[9] = -(a * f - c * d) * k;
  r[10] = (a * e - b * d) * k;
  return r;
}

constexpr unsigned kRsFogEnable = 92, kRsFogMode = 93, kRsFogStart = 94, kRsFogEnd = 95,
                   kRsFogDensity = 96, kRsSpecular = 103, kRsAmbient = 115, kRsFogColor = 138,
                   kRsTextureFactor = 148, kRsShadowFunc = 156;
constexpr uint32_t kMethodAlphaEnable = 0x300, kMethodAlphaFunc = 0x33C, kMethodAlphaRef = 0x340;

}  // namespace

void FillDrawConstants(const State& state, const ConstantInputs& in, DrawConstants& c) {
  const auto& rs = state.render_states;
  c.surf[0] = static_cast<float>(in.extent_width);
  c.surf[1] = static_cast<float>(in.extent_height);
  c.surf[2] = 1.0f / state.z_scale;
  c.surf[3] = in.topology == kTopologyPoints ? in.point_ratio : 0.0f;
  if (rs[kRsFogEnable] != 0) {
    // Start 1, end 0 and mode 3 take the place of the guest's values. In the linear formula (end -
    // f) / (end - start) they give f back, so the program's own fog value passes unchanged.
    if (in.program && rs[kRsFogMode] == 0) {
      Put(c.fogp, {1, 0, 0, 3});
    } else {
      // The first three states hold the bits of floats and must be reinterpreted; the mode is an
      // integer and is converted.
      Put(c.fogp, {std::bit_cast<float>(rs[kRsFogStart]), std::bit_cast<float>(rs[kRsFogEnd]),
                   std::bit_cast<float>(rs[kRsFogDensity]), static_cast<float>(rs[kRsFogMode])});
    }
  }
  Put(c.fogcolor, ColorOf(rs[kRsFogColor]));
  c.misc[0] = static_cast<float>(state.Method(kMethodAlphaRef) & 0xFF);
  // Functions are stored counted from 0. A disabled test stores 7, the number that function 8,
  // "always" in Direct3D, has after the subtraction.
  c.misc[1] = state.Method(kMethodAlphaEnable) != 0
                  ? static_cast<float>(CompareFunction(state.Method(kMethodAlphaFunc)) - 1)
                  : 7.0f;
  c.misc[2] = static_cast<float>(CompareFunction(rs[kRsShadowFunc]) - 1);
  c.misc[3] = rs[kRsSpecular] != 0 ? 1.0f : 0.0f;
  for (unsigned i = 0; i < 8; ++i) {
    // The two runs of methods are interleaved: for i = 3, 0x0A6C goes to pc[6] and 0x0A8C to
    // pc[7]. The last pair, pc[16] and pc[17], is filled after the loop.
    Put(c.pc[2 * i], ColorOf(state.Method(0x0A60 + 4 * i)));
    Put(c.pc[2 * i + 1], ColorOf(state.Method(0x0A80 + 4 * i)));
  }
  Put(c.pc[16], ColorOf(state.Method(0x1E20)));
  Put(c.pc[17], ColorOf(state.Method(0x1E24)));
  Put(c.tfactor, ColorOf(rs[kRsTextureFactor]));
  for (unsigned s = 0; s < kStages; ++s) {
    TextureDesc desc;
    const float scale = in.stage_scale[s];
    // A stage with no texture, or one that Describe rejects, keeps a size of zero.
    if (state.textures[s] != 0 && Describe(state.textures[s], desc)) {
      const float w = static_cast<float>(desc.width), h = static_cast<float>(desc.height);
      c.texsize[s][0] = w;
      c.texsize[s][1] = h;
      if (in.is_target[s]) {
        // Half a host texel, negative, in texture coordinates: a 640-wide target at scale 2 gives
        // -0.5 / 1280.
        c.texsize[s][2] = -0.5f / (scale * w);
        c.texsize[s][3] = -0.5f / (scale * h);
        if (in.spread[s] > 0) {
          // The n steps together span three host texels whatever n is: a spread of 1 gives two
          // steps of 1.5 texels, a spread of 2 gives three steps of 1.
          const float n = std::ceil(1.5f * in.spread[s]);
          Put(c.spread[s], {3 / (scale * n * w), 3 / (scale * n * h), n, 0});
        }
      }
    }
    const auto& t = state.texture_states[s];
    // Word 25 is stored before word 24; keep this order in step with the shaders that read
    // bumpmat.
    Put(c.bumpmat[s], {std::bit_cast<float>(t[22]), std::bit_cast<float>(t[23]),
                       std::bit_cast<float>(t[25]), std::bit_cast<float>(t[24])});
    Put(c.bumplum[s], {std::bit_cast<float>(t[26]), std::bit_cast<float>(t[27]), 0, 0});
  }
  if (!in.transform) return;

  const Viewport& v = state.viewport;
  // An extent of zero counts as 1 to avoid dividing by zero below.
  const float ew = in.extent_width ? static_cast<float>(in.extent_width) : 1.0f;
  const float eh = in.extent_height ? static_cast<float>(in.extent_height) : 1.0f;
  const float vw = static_cast<float>(v.width), vh = static_cast<float>(v.height);
  // Places the guest viewport within the whole surface. On a 640-wide surface, a viewport at x = 0
  // of width 320 gets scale 0.5 and offset -0.5, so clip x from -1..1 lands in -1..0. Depth goes
  // to min_z..max_z in the same way.
  const M vp = {vw / ew,
                0,
                0,
                0,
                0,
                vh / eh,
                0,
                0,
                0,
                0,
                v.max_z - v.min_z,
                0,
                (2 * static_cast<float>(v.x) + vw) / ew - 1,
                1 - (2 * static_cast<float>(v.y) + vh) / eh,
                v.min_z,
                1};
  const M& world = state.transforms[kWorldTransform0];
  const M& view = state.transforms[kViewTransform];
  // Kept apart from the full product because wv and the normal matrix are stored on their own, in
  // view space, where the lights are placed too.
  const M wv = Mul(world, view);
  Store(Mul(Mul(wv, state.transforms[kProjectionTransform]), vp), c.wvp);
  Store(wv, c.wv);
  Store(NormalMatrix(wv), c.wvn);
  for (unsigned k = 0; k < 4; ++k) Store(state.transforms[kTextureTransform0 + k], c.tm[k]);
  const Material& m = state.material;
  Put(c.mat[0], m.diffuse);
  Put(c.mat[1], m.ambient);
  Put(c.mat[2], m.specular);
  Put(c.mat[3], m.emissive);
  c.mat[4][0] = m.power;
  Put(c.amb, ColorOf(rs[kRsAmbient]));
  for (unsigned k = 0; k < kLights; ++k) {
    // Each light has two bits, so light 2 uses bits 4 and 5. When both are zero its rows are
    // skipped and stay zero.
    if ((in.fixed.lights >> (2 * k) & 3) == 0) continue;
    const Light& l = state.lights[k];
    // One light takes seven rows of four floats, addressed here as one run: float 16 is the start
    // of its fifth row.
    float* row = c.lt[k * 7];
    std::memcpy(row + 0, l.diffuse.data(), 16);
    std::memcpy(row + 4, l.specular.data(), 16);
    std::memcpy(row + 8, l.ambient.data(), 16);
    const auto& p = l.position;
    for (int j = 0; j < 3; ++j) {
      // A position is a point, so the view's translation row is added; the direction below leaves
      // it out. Both end up in view space.
      row[12 + j] = p[0] * view[0 * 4 + j] + p[1] * view[1 * 4 + j] + p[2] * view[2 * 4 + j] +
                    view[3 * 4 + j];
    }
    row[15] = l.range;
    const auto& d = l.direction;
    for (int j = 0; j < 3; ++j)
      row[16 + j] = d[0] * view[0 * 4 + j] + d[1] * view[1 * 4 + j] + d[2] * view[2 * 4 + j];
    row[19] = l.falloff;
    row[20] = l.attenuation0;
    row[21] = l.attenuation1;
    row[22] = l.attenuation2;
    // The angles are those of the full cone, so the half is taken: a phi of 90 degrees stores the
    // cosine of 45, about 0.707.
    row[24] = std::cos(l.theta / 2);
    row[25] = std::cos(l.phi / 2);
  }
}

uint64_t VertexShaderKey(const State& state, const Assembled& a, bool program,
                         const FixedKey& fixed) {
  if (program) {
    VertexShader& vs = *state.vs;
    // Zero means "not hashed yet". The | 1 keeps a computed hash from being zero, and a program
    // changed afterwards must have this field reset. This branch needs state.vs to be non-null.
    if (vs.program_hash == 0) {
      vs.program_hash = Hash(vs.program.data(), vs.program.size() * 4, kHashSeed) | 1;
    }
    const uint64_t h = a.input_mask ^ vs.program_hash;
    return Hash(&a.conversions, 8, h);
  }
  // The added bit lies above the sixteen register bits of the mask.
  uint64_t h = Hash(&state.vs_handle, 4, a.input_mask | 0x10000u);
  h = Hash(&a.conversions, 8, h);
  return Hash(&fixed, sizeof fixed, a.pretransformed ? h ^ 0x5a5a : h);
}

uint64_t PixelShaderKey(const PixelKey& key) {
  // Hashes the key's raw bytes, so equal keys must agree in every byte, padding included.
  return Hash(&key, sizeof key, kHashSeed);
}

}  // namespace gpu::d3d12
