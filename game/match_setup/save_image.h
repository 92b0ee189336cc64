// The save image's routines: the save-data dialogs snapshot, restore and
// mark it stored; the set-up's frame block runs its counters.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0003BB20);  // () -> the image, with both option records copied in
GUEST_DECLARE(0003BC40);  // (stored image) -> 16 when its header is the game's, else 0 or 8
GUEST_DECLARE(0003B7B0);  // (): clears the dirty flag once the image is stored
GUEST_DECLARE(0003BB00);  // (phase) -> phase: frames run, and frames run in a set-up phase
