// The two ring builders the cursor steps run that are not written yet:
// reached by guest address (a test registers a fake there).
#pragma once

#include <cstdint>

namespace ring_menu::neighbour {

constexpr uint32_t kJoinLayout = 0x633C0;       // (state, view, port)
constexpr uint32_t kConfirmedLayout = 0x64E90;  // (state, view, port)

}  // namespace ring_menu::neighbour
