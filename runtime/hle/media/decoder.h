// The media library's decoder creation, which the movie player calls by name.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00107801);  // stdcall (path, 0, 1, 0, decoder out) -> status
