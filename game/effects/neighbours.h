// Routines of other subsystems that the effects call and whose owners keep no
// header declaring them.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0007BD30);  // TaskCreate(priority, handler, data size) -> data or 0
GUEST_DECLARE(0007C010);  // TaskDelete(data)
GUEST_DECLARE(0007BFF0);  // TaskSendPriority(priority, message, limit)
GUEST_DECLARE(0001D8F0);  // () -> x87 random in [0, 1)
GUEST_DECLARE(0001D8D0);  // () -> eax random 0..65535
GUEST_DECLARE(000327E0);  // (matrix): identity
GUEST_DECLARE(00032870);  // (a, b, out): out = a · b
GUEST_DECLARE(00033830);  // (vector): normalise in place
GUEST_DECLARE(00033900);  // (a, b, out): out = a × b
