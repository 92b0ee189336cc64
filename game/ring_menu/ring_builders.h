// The ring builder the cursor step runs after a confirmed pick, not written
// yet: reached by guest address (a test registers a fake there).
#pragma once

#include <cstdint>

namespace ring_menu::neighbour {

constexpr uint32_t kConfirmedLayout = 0x64E90;  // (state, view, port)

}  // namespace ring_menu::neighbour
