// The drivers the step routine runs that are not written yet, reached by
// guest address (a test registers a fake there): the cursor placement and
// per-port cursor step, the option page, the finish, the random-pick display
// and the flashing slots.
#pragma once

#include <cstdint>

namespace ring_menu::neighbour {

constexpr uint32_t kPlacement = 0x67EB0;      // ebx = state; (view, word)
constexpr uint32_t kCursorStep = 0x67F70;     // eax = state, edi = port; (view, word) -> eax
constexpr uint32_t kRandomDisplay = 0x67BC0;  // ebx = state; (view, word)
constexpr uint32_t kFlashingSlots = 0x67D20;  // (state, view, word)
constexpr uint32_t kOptionPage = 0x68600;     // ecx = view, eax = word; (state) -> eax
constexpr uint32_t kFinish = 0x678A0;         // esi = state, edi = view

}  // namespace ring_menu::neighbour
