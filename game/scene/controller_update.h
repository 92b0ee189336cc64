// The controller step.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0001DE40);  // (chain, id, out) -> count: average of the referenced nodes
GUEST_DECLARE(0001E5C0);  // ControllerStep(chain, node, setter)
