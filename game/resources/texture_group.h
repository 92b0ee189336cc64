// What the cache checks of a loaded texture group before preparing it.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace game::resources {

// True when the group's set table, each set's fixed fields and all its
// texture and palette headers lie in the `bytes` bytes from the group on.
bool TextureGroupFits(uint32_t group, uint32_t bytes);

// Registers a texture set's texture headers and (rebuilt as size-code-0
// palettes) its palette headers with the graphics library, their data
// offsets relative to the set.
void RegisterTextureSet(X86Context& ctx, uint32_t set);

}  // namespace game::resources
