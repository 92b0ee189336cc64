// Pushing the two fighters' bodies apart.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004D7B0);  // (actor): pushes the actor and its opponent apart
