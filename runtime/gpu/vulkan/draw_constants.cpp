/*
 * Turns the captured state into the constant block that one draw's shaders read. The block is
 * zeroed, then gets the values written for every draw: target size, fog, compares, combiner
 * factors, texture sizes and bump settings. Draws with a program or pretransformed vertices stop
 * there, while the rest go on to matrices, material and lights. Products are built row-major with
 * row vectors on the left, and each matrix is transposed only as it is stored.
 */
#include "runtime/gpu/vulkan/draw_constants.h"

#include <cmath>
#include <cstring>

#include "runtime/gpu/vulkan/pipeline_key.h"

namespace gpu::vulkan {
namespace {

constexpr unsigned kRsFogEnable = 92, kRsFogTableMode = 93, kRsFogStart = 94, kRsFogEnd = 95,
                   kRsFogDensity = 96, kRsSpecularEnable = 103, kRsAmbient = 115, kRsFogColor = 138,
                   kRsTextureFactor = 148, kRsShadowFunction = 156;
constexpr unsigned kTsBumpEnv00 = 22, kTsBumpEnv01 = 23, kTsBumpEnv11 = 24, kTsBumpEnv10 = 25,
                   kTsBumpScale = 26, kTsBumpOffset = 27;
constexpr uint32_t kMAlphaTest = 0x300, kMAlphaFunction = 0x33C, kMAlphaReference = 0x340,
                   kMCombinerFactor0 = 0xA60, kMCombinerFactor1 = 0xA80, kMFinalFactor0 = 0x1E20,
                   kMFinalFactor1 = 0x1E24;

using M4 = std::array<float, 16>;  // row-major, row vectors multiply from the left

M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
  return r;
}

// The two must not overlap, since m is still read while out is written. The x translation in m[12]
// lands in out[3].
void StoreTransposed(const M4& m, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[4 * r + c] = m[4 * c + r];
}

// The state keeps these floats as raw words, so the bits are copied rather than the number
// converted: 0x3F800000 becomes 1.0, not 1065353216.
float Bits(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// The transposed inverse of the upper 3x3 (adjugate over determinant); zero
// when it is singular.
M4 NormalMatrix(const M4& m) {
  auto a = [&](int r, int c) { return m[4 * r + c]; };
  float cof[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the next two indices cyclically builds the cofactor's sign in. For r = 0, c = 1 the
      // result is a(1,2)*a(2,0) - a(1,0)*a(2,2), which is already the negated minor.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
  // The fourth row and column stay zero, so translation never reaches a normal.
  M4 n{};
  if (det == 0.0f) return n;
  // inverse = adjugate / det = cofactor^T / det, so its transpose is cofactor / det.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) n[4 * r + c] = cof[r][c] / det;
  return n;
}

void Row(float* out, float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

}  // namespace

// 0xFF804020 gives about 0.502, 0.251, 0.125 and 1.0: alpha sits in the top byte but is written
// last.
void ColorOf(uint32_t argb, float* out) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

void FillDrawConstants(const State& state, const DrawInputs& in, DrawConstants& c) {
  // Later steps skip what is switched off (fog, unused lights, the whole transform part), and
  // those fields must then read as zero.
  std::memset(&c, 0, sizeof c);
  const auto& rs = state.render_states;
  // The fallback also keeps the viewport divisions by sx and sy below from dividing by zero.
  const float sx = in.target_width ? static_cast<float>(in.target_width) : 640.0f;
  const float sy = in.target_height ? static_cast<float>(in.target_height) : 480.0f;
  Row(c.surf, sx, sy, state.z_scale != 0.0f ? 1.0f / state.z_scale : 1.0f, 0);
  if (rs[kRsFogEnable]) {
    // The fixed row fills the slots that otherwise hold start, end, density and mode. The first
    // three guest values are float bits, while the mode is an integer and is converted.
    if (in.program && rs[kRsFogTableMode] == 0)
      Row(c.fogp, 1, 0, 0, 3);
    else
      Row(c.fogp, Bits(rs[kRsFogStart]), Bits(rs[kRsFogEnd]), Bits(rs[kRsFogDensity]),
          static_cast<float>(rs[kRsFogTableMode]));
  }
  ColorOf(rs[kRsFogColor], c.fogcolor);
  // The reference stays on the 0 to 255 scale, unlike the colours. With the alpha test off, 7
  // takes the place of the compare function.
  Row(c.misc, static_cast<float>(state.Method(kMAlphaReference) & 0xFF),
      state.Method(kMAlphaTest) ? static_cast<float>(CompareOp(state.Method(kMAlphaFunction)))
                                : 7.0f,
      static_cast<float>(CompareOp(rs[kRsShadowFunction])), rs[kRsSpecularEnable] ? 1.0f : 0.0f);
  for (unsigned i = 0; i < 8; ++i) {
    // Methods are four bytes apart, so i = 3 reads 0xA6C and 0xA8C and fills rows 6 and 7. Rows 16
    // and 17 are left for the final factors.
    ColorOf(state.Method(kMCombinerFactor0 + 4 * i), c.pc[2 * i]);
    ColorOf(state.Method(kMCombinerFactor1 + 4 * i), c.pc[2 * i + 1]);
  }
  ColorOf(state.Method(kMFinalFactor0), c.pc[16]);
  ColorOf(state.Method(kMFinalFactor1), c.pc[17]);
  ColorOf(rs[kRsTextureFactor], c.tfactor);
  for (unsigned s = 0; s < 4; ++s) {
    const auto& ts = state.texture_states[s];
    Row(c.texsize[s], in.texture_sizes[s][0], in.texture_sizes[s][1], 0, 0);
    // The state numbers entry 11 before entry 10, but the row is written as 00, 01, 10, 11, so the
    // names matter here and not the numeric order.
    Row(c.bumpmat[s], Bits(ts[kTsBumpEnv00]), Bits(ts[kTsBumpEnv01]), Bits(ts[kTsBumpEnv10]),
        Bits(ts[kTsBumpEnv11]));
    Row(c.bumplum[s], Bits(ts[kTsBumpScale]), Bits(ts[kTsBumpOffset]), 0, 0);
  }
  if (in.program || in.pretransformed) return;

  const M4& view = state.transforms[kViewTransform];
  const M4 wv = Mul(state.transforms[kWorldTransform0], view);
  const Viewport& vp = state.viewport;
  // Squeezes clip space into the viewport's part of the target. A 320x240 viewport at the origin
  // of a 640x480 target gives scales of 0.5 and offsets of -0.5 and +0.5, so x covers -1 to 0 and
  // y covers 0 to 1. A viewport over the whole target with depth 0 to 1 gives the identity.
  M4 mapping{};
  mapping[0] = vp.width / sx;
  mapping[12] = (2.0f * vp.x + vp.width) / sx - 1.0f;
  mapping[5] = vp.height / sy;
  mapping[13] = 1.0f - (2.0f * vp.y + vp.height) / sy;
  mapping[10] = vp.max_z - vp.min_z;
  mapping[14] = vp.min_z;
  mapping[15] = 1.0f;
  StoreTransposed(Mul(Mul(wv, state.transforms[kProjectionTransform]), mapping), c.wvp);
  StoreTransposed(wv, c.wv);
  StoreTransposed(NormalMatrix(wv), c.wvn);
  for (unsigned k = 0; k < 4; ++k)
    StoreTransposed(state.transforms[kTextureTransform0 + k], c.tm[k]);
  const Material& m = state.material;
  std::memcpy(c.mat[0], m.diffuse.data(), 16);
  std::memcpy(c.mat[1], m.ambient.data(), 16);
  std::memcpy(c.mat[2], m.specular.data(), 16);
  std::memcpy(c.mat[3], m.emissive.data(), 16);
  c.mat[4][0] = m.power;
  ColorOf(rs[kRsAmbient], c.amb);
  for (unsigned i = 0; i < kLights; ++i) {
    // Each light has two bits in the key, so light 2 is tested in bits 4 and 5. Without a key
    // every light stays zero.
    if (!in.fixed || ((in.fixed->lights >> (2 * i)) & 3) == 0) continue;
    const Light& l = state.lights[i];
    float(*row)[4] = &c.lt[7 * i];
    std::memcpy(row[0], l.diffuse.data(), 16);
    std::memcpy(row[1], l.specular.data(), 16);
    std::memcpy(row[2], l.ambient.data(), 16);
    const auto& p = l.position;
    const auto& d = l.direction;
    for (int j = 0; j < 3; ++j) {
      // Lights go through the view matrix alone, with no world matrix. The position takes the
      // translation row and the direction does not.
      row[3][j] = p[0] * view[j] + p[1] * view[4 + j] + p[2] * view[8 + j] + view[12 + j];
      row[4][j] = d[0] * view[j] + d[1] * view[4 + j] + d[2] * view[8 + j];
    }
    row[3][3] = l.range;
    row[4][3] = l.falloff;
    Row(row[5], l.attenuation0, l.attenuation1, l.attenuation2, 0);
    // The cosines are of half the angles: a theta of 2*pi/3 stores cos(pi/3) = 0.5.
    Row(row[6], std::cos(l.theta / 2), std::cos(l.phi / 2), 0, 0);
  }
}

}  // namespace gpu::vulkan
