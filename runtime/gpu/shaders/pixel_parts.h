// The pieces of the generated pixel shaders: the two bodies and the texture
// lookups they share.
#pragma once

#include <string>

#include "runtime/gpu/shaders/keys.h"

namespace gpu::hlsl {

// Texture lookups of one stage, in the sampling form its texture needs.
struct TexFetch {
  int stage;
  const TexInfo& tex;

  // " / texsize[s].xy" for coordinates in texels, then the lookup offset.
  std::string Suffix() const;
  // Lookups at two- and three-dimensional coordinates.
  std::string At2(const std::string& coords) const;
  std::string At3(const std::string& coords) const;
  // The sampling forms of a finished coordinate text.
  std::string Plain(const std::string& uv) const;
  std::string Cube(const std::string& uvw) const;
};

// Texture mode of a stage in the combiner key.
inline unsigned TexMode(const PixelKey& key, int stage) {
  return (key.tex_modes >> (5 * stage)) & 31;
}

// The texture-stage programs that produce t0..t3 for the combiners.
std::string TexturePrograms(const PixelKey& key);
// Body of the register-combiner path (key.mode 1).
std::string CombinerBody(const PixelKey& key);
// Body of the fixed texture-stage path (key.mode 0).
std::string FixedStagesBody(const PixelKey& key);

}  // namespace gpu::hlsl
