// The view entry's and the model entries' draw handlers and their helpers.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0006D810);  // (view entry, pass)
GUEST_DECLARE(0006DB70);  // (model entry, pass)
GUEST_DECLARE(0006D890);  // eax flags; (entry, red, green, blue, alpha): tinted draw
GUEST_DECLARE(0006D9A0);  // eax pass, ecx instance; (entry): see-through draw
GUEST_DECLARE(0006DB00);  // (instance, node, mode): marks the tree's draw items
GUEST_DECLARE(0006DAB0);  // (scene node): the marking step
