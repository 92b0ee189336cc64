// Where the title's executable puts things.
#pragma once

#include <cstdint>

namespace title {

// The game image's range: one preload section from the first page after the
// headers to the image's end (its data and its zero-filled globals).
constexpr uint32_t kImageSection = 0x11000;
constexpr uint32_t kImageEnd = 0x9D4000;  // the image's end, page-aligned
// The title's own data: a second section right after the image.
constexpr uint32_t kTitleData = kImageEnd;
constexpr uint32_t kTitleDataSize = 0x100000;

uint32_t RoomUsed();

}  // namespace title
