// The effects image reader: the descriptor the game's effects image would
// have produced, built from the image's bytes (a file or an executable
// section, both chosen by whoever made the disc).
#pragma once

#include <cstdint>
#include <vector>

namespace dsound {

// Builds the EffectsDescriptor {u32 count, u32 word, then per effect four
// {u32 block, u32 size}} in guest system memory and returns its address, or
// 0 when there was no room. At most 64 effects are described; a segment
// block is at least 64 zeroed bytes, or 0 when its size found no room.
uint32_t EffectsDesc(const std::vector<uint8_t>& bytes, const char* name);

}  // namespace dsound
