// Small vector and matrix helpers.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000BFE30);  // (p): three floats = 0
GUEST_DECLARE(000BFE40);  // (p): four floats = 0
GUEST_DECLARE(000BFE60);  // (p): four floats = (1, 0, 0, 0)
GUEST_DECLARE(000C0030);  // (matrix, out): its translation column
GUEST_DECLARE(000C0080);  // (x, y, z, matrix): the translation
GUEST_DECLARE(000C00A0);  // (source, destination): the translation
GUEST_DECLARE(000C00E0);  // (value, level) -> x87: the value quantized
GUEST_DECLARE(000C0130);  // (out, matrix, v): transform, zero stays zero
GUEST_DECLARE(000C0180);  // (out, matrix, v): rotation, a zero vector stays zero
GUEST_DECLARE(000C0490);  // (scene node) -> its world matrix
