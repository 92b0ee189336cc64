// The run-time library's 64-bit integer helpers, as the game calls them: the
// multiply and the signed division take two stack pairs (low word first) and
// pop them; the shifts work on edx:eax by cl.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E4150);  // (a lo, a hi, b lo, b hi) -> edx:eax a * b, pops 16
GUEST_DECLARE(000E3CF0);  // (a lo, a hi, b lo, b hi) -> edx:eax a / b signed, pops 16
GUEST_DECLARE(000E4130);  // edx:eax << cl (64 or more gives 0)
GUEST_DECLARE(000E4100);  // edx:eax >> cl, arithmetic (64 or more gives the sign)
