// The graphics-header helpers the game calls to describe textures and
// palettes that live in its own data.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (width, height, levels, usage, format, pool, header, data, pitch):
// a texture header.
GUEST_DECLARE(000FCAA6);
// stdcall (size code, header, data word): a palette header: common word
// size code << 30 | 0x30001, the data word, lock word 0.
GUEST_DECLARE(000FCB00);
