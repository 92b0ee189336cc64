// The node effects' routines that other code calls.
#pragma once

#include "runtime/cpu/guest_function.h"

// (value, argument) -> the script task started, or 0: the start-up that
// shares the node effects' stretch of code (the set-up starts the ranking
// name entry through it, with the port record and the ranking kind).
GUEST_DECLARE(00046150);

// (actor, part, delay, life, fade): the effects script commands start at a
// character's part.
GUEST_DECLARE(000458A0);  // glow and lightning
GUEST_DECLARE(00045A90);  // blade
GUEST_DECLARE(00045CA0);  // lightning
GUEST_DECLARE(00045DF0);  // glow
GUEST_DECLARE(00045ED0);  // streak
GUEST_DECLARE(00045FF0);  // trail (no fade)
