// The Direct3D draw hooks that game code calls by name.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000EC970);  // stdcall DrawVerticesUP(primitive, count, vertices, stride)
