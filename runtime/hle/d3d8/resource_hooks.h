// The Direct3D resource-binding replacements that game code calls by name:
// a texture and a palette set on a stage.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000EB370);  // stdcall set texture (stage, texture)
GUEST_DECLARE(000EB520);  // stdcall SetPalette(stage, palette)
