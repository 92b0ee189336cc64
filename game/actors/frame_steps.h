// The fighter's own steps in the per-frame chains of the actor family.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000379F0);  // (actor, keep): the fighter's defaults reset
GUEST_DECLARE(000389C0);  // (actor): the opponent link
GUEST_DECLARE(00036350);  // chain step (actor, 0): result lifetimes
GUEST_DECLARE(00037B20);  // chain step (actor, 0): messages
GUEST_DECLARE(00036460);  // chain step (actor, 0): push-back start
GUEST_DECLARE(000364F0);  // chain step (actor, 0): opponent flags
GUEST_DECLARE(00036580);  // chain step (actor, 0): the state machine
GUEST_DECLARE(000367B0);  // chain step (actor, 0): result reset
