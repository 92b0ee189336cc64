// The render-state and texture-stage setters of the graphics library that
// game code calls by name; the runtime defines them in render_state_hooks.cpp.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000ED160);  // chip method: ecx method word, edx value
GUEST_DECLARE(000ED970);  // stdcall render state 137
GUEST_DECLARE(000ED4E0);  // stdcall render state 138 (fog colour)
GUEST_DECLARE(000ED850);  // stdcall render state 139
GUEST_DECLARE(000EE5C0);  // stdcall render state 143 (depth enable)
GUEST_DECLARE(000EE650);  // stdcall render state 144
GUEST_DECLARE(000ED530);  // stdcall render state 147
GUEST_DECLARE(000ED620);  // stdcall render state 148
GUEST_DECLARE(000ED7F0);  // stdcall render state 150
GUEST_DECLARE(000ED680);  // stdcall render state 157
GUEST_DECLARE(000ED6F0);  // stdcall render state 159
GUEST_DECLARE(000ED9C0);  // stdcall (stage, value): texture-stage state 28
