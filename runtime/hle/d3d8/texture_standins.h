// Stand-ins for the graphics library's texture creation, level lock and
// resource release, which the game calls directly. All three are stdcall.
#pragma once

#include "runtime/cpu/guest_function.h"

// (width, height, depth, levels, usage, format, type) -> a texture resource
// or 0: a 20-byte resource header with its texels in contiguous memory.
GUEST_DECLARE(000F0060);
// (texture, level, record out, rect or 0, flags) -> 0: record word 0 the row
// pitch, word 1 the address of the level's first texel (or the rectangle's).
GUEST_DECLARE(000F0170);
// (texture, level) -> the level's surface with one more reference, or 0.
GUEST_DECLARE(000F0120);
// (resource or 0): drops one reference; a texture made by 000F0060 whose
// count reaches 0 is freed with its texels.
GUEST_DECLARE(000ED040);

namespace d3d {
// Frees a texture that 000F0060 made, with its texels, and returns true; any
// other resource is left alone (false). For a count that has reached 0.
bool FreeMadeTexture(uint32_t resource);
}  // namespace d3d
