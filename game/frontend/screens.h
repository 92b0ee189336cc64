// The title, main-menu drum and main-menu routines and what they share.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace frontend {

// Stores the broadcast parameter and tells every task of the screen event.
void ScreenEvent(X86Context& ctx, uint32_t parameter);
// A sound request (id, parameter, a, b).
void Sound(X86Context& ctx, uint32_t id, uint32_t parameter, uint32_t a, uint32_t b);
void MenuSound(X86Context& ctx, uint32_t parameter);

}  // namespace frontend

GUEST_DECLARE(00083540);  // () computes the drum's slot tables
GUEST_DECLARE(000839A0);  // ebx ScreenRecord: drum placed after the start press
GUEST_DECLARE(00083B70);  // ebx ScreenRecord: drum placed at once
GUEST_DECLARE(00083D40);  // ebx ScreenRecord: drum moved to a new cursor
GUEST_DECLARE(00084010);  // eax 0 relays / else panels only, ecx ScreenRecord
GUEST_DECLARE(000850E0);  // ecx ScreenRecord: back from the two-row panel
GUEST_DECLARE(00083380);  // (ScreenRecord, argument): the intro finished at once
GUEST_DECLARE(00085590);  // (ScreenRecord, argument): title start
GUEST_DECLARE(00085660);  // (ScreenRecord, argument): intro step
GUEST_DECLARE(000856A0);  // (ScreenRecord, argument): start wait
GUEST_DECLARE(000832C0);  // (ScreenRecord): the two legend sprites
GUEST_DECLARE(00083370);  // (): leaves the running mode loop
GUEST_DECLARE(000846E0);  // (): UI page 1
GUEST_DECLARE(000846A0);  // (value) -> program task or 0: UI page 0
GUEST_DECLARE(000883B0);  // (ScreenRecord, argument) -> 5, 3, 0, 2, 4 or 1: main menu
