// The drivers and builders the step routine and the cursor steps run that
// are not written yet, reached by guest address (a test registers a fake
// there): the finish, the random-pick display, the flashing
// slots and the three ring builders.
#pragma once

#include <cstdint>

namespace ring_menu::neighbour {

constexpr uint32_t kRandomDisplay = 0x67BC0;    // ebx = state; (view, word)
constexpr uint32_t kFlashingSlots = 0x67D20;    // (state, view, word)
constexpr uint32_t kFinish = 0x678A0;           // esi = state, edi = view
constexpr uint32_t kJoinLayout = 0x633C0;       // (state, view, port)
constexpr uint32_t kRelayout = 0x61E60;         // (state, view, port, mask)
constexpr uint32_t kConfirmedLayout = 0x64E90;  // (state, view, port)

}  // namespace ring_menu::neighbour
