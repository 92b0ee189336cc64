// Routines of other subsystems that the effects call and whose owners keep no
// header declaring them.
#pragma once

#include "game/floatcmds/vector_helpers.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "game/random/lcg_random.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_function.h"

// What the hand-coded effect objects call of their neighbours.
GUEST_DECLARE(0008FB50);  // BindTexturePack(pack, texture, palette, stage)
GUEST_DECLARE(000EB180);  // stdcall (-1) -> the front buffer, referenced
