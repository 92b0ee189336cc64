// The graphics-header helpers the game calls to describe textures,
// palettes and vertex and index buffers that live in its own data.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (width, height, levels, usage, format, pool, header, data, pitch):
// a texture header.
GUEST_DECLARE(000FCAA6);
// stdcall (size code, header, data word): a palette header: common word
// size code << 30 | 0x30001, the data word, lock word 0.
GUEST_DECLARE(000FCB00);
// stdcall (header): a vertex-buffer header, its data word left 0 for the
// resource registration.
GUEST_DECLARE(000FCAD0);
// stdcall (header, index data): an index-buffer header over the indices.
GUEST_DECLARE(000FCAE8);
