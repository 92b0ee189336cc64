// The timed steps of the node programs.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000ABD00);  // (counter, decrement, out) -> 1 when done
