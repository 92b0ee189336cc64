// One mip level of one face of a guest texture as host texels.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gpu/formats/texture_desc.h"

namespace gpu {

// `texels` is the host address of level 0, face 0 (guest base + desc.data);
// `palette` is null or 256 host words used by "P8". `out` is resized to the
// decoded size (the caller may reuse one vector for every level) and `pitch`
// receives the output's row pitch:
//   colour formats: 4 bytes per texel, blue, green, red, alpha; pitch width x 4
//   block-compressed: the guest blocks unchanged; pitch blocks per row x block
//   depth formats: one float per texel in 0..1; pitch width x 4
// False, with `out` emptied and `pitch` 0, when the level would run past the
// top of the guest window; nothing is read then.
bool DecodeLevel(const TextureDesc& desc, unsigned level, unsigned face,
                 const unsigned char* texels, const unsigned* palette,
                 std::vector<unsigned char>& out, unsigned& pitch);

}  // namespace gpu
