// The scene node of a numbered model part.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0009DA70);  // (part map, instance, part) -> the part's world matrix
GUEST_DECLARE(0009DAB0);  // (part map, instance, part) -> the part's SceneNode
