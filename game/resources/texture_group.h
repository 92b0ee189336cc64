// What the cache checks of a loaded texture group before preparing it.
#pragma once

#include <cstdint>

namespace game::resources {

// True when the group's set table, each set's fixed fields and all its
// texture and palette headers lie in the `bytes` bytes from the group on.
bool TextureGroupFits(uint32_t group, uint32_t bytes);

}  // namespace game::resources
