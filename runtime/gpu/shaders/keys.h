// What makes two generated shaders distinct. A key is a plain block of words,
// zero-filled before it is built, so equal configurations give equal bytes and
// the renderers can hash and compare it as one block.
#pragma once

#include <cstdint>
#include <cstring>

namespace gpu {

struct State;

// One texture stage's bound texture, as the sampling code needs to know it.
struct TexInfo {
  enum Kind : uint8_t { kNone = 0, k2D = 1, kVolume = 2, kCube = 3 };
  static constexpr uint8_t kSpread = 4;  // `flags`: sample through spreadtap

  uint8_t kind;     // Kind
  uint8_t linear;   // non-zero: coordinates are in texels
  uint8_t compare;  // 0 colour; 2 16-bit depth, 1 24-bit depth (sampled by comparison)
  uint8_t flags;
};
static_assert(sizeof(TexInfo) == 4);

// One fixed texture stage as the key keeps it.
struct StageWords {
  uint32_t color_op, color_arg1, color_arg2, color_arg0;
  uint32_t alpha_op, alpha_arg1, alpha_arg2, alpha_arg0;
  uint32_t result_arg;
};

// The complete description of a generated pixel shader: 85 words.
struct PixelKey {
  uint32_t mode;  // 1 register combiners, 0 fixed texture stages
  // Register-combiner words (mode 1), copied from the pixel-shader definition.
  uint32_t control;
  uint32_t rgb_in[8];
  uint32_t rgb_out[8];
  uint32_t alpha_in[8];
  uint32_t alpha_out[8];
  uint32_t final_abcd;
  uint32_t final_efg;
  uint32_t tex_modes;  // 5 bits per stage, normalised against the bound textures
  uint32_t dot_mapping;
  uint32_t input_texture;
  uint32_t compare_mode;
  // Fixed texture stages (mode 0).
  StageWords stages[4];
  // Both modes.
  TexInfo tex_info[4];
  uint32_t alpha_kill;  // bit s: stage s kills pixels whose texel alpha is 0
  uint32_t flat;        // separates cache entries only
  uint32_t two_sided;
  uint32_t projected;  // bit s: fixed stage s divides its coordinates by w
  uint32_t quad;       // set by the renderer after the key is built

  bool operator==(const PixelKey& other) const {
    return std::memcmp(this, &other, sizeof(PixelKey)) == 0;
  }
};
static_assert(sizeof(PixelKey) == 85 * 4);

// The description of a generated fixed-function vertex shader.
struct FixedKey {
  // Bits of `flags`.
  static constexpr uint32_t kLighting = 1, kSpecular = 2, kLocalViewer = 4, kNormalize = 8;
  // Material sources: 0 material, 1 vertex diffuse, 2 vertex specular.
  static constexpr int kDiffuseShift = 8, kSpecularShift = 10, kAmbientShift = 12,
                       kEmissiveShift = 14;

  uint32_t flags;
  uint32_t lights;  // 2 bits per light: 0 off, 1 point, 2 spot, 3 directional
  // Per stage: bits 0..1 coordinate set, 4..6 generation, 8..10 transform
  // count, 11 projected, 12..14 components the set supplies.
  uint32_t coords[4];

  bool operator==(const FixedKey& other) const {
    return std::memcmp(this, &other, sizeof(FixedKey)) == 0;
  }
};
static_assert(sizeof(FixedKey) == 6 * 4);

// `tex` points to four entries, filled by the renderer from the bound textures.
PixelKey MakePixelKey(const State& state, const TexInfo* tex);
FixedKey MakeFixedKey(const State& state);

// Texture modes that sample nothing and so survive without a bound texture.
inline bool ModeSamplesNothing(unsigned mode) {
  return mode == 4 || mode == 5 || mode == 10 || mode == 17;
}

}  // namespace gpu
