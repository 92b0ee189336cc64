// The graphics library's helper that makes a resource header loaded with
// game data point at that data.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (header, base): adds base to the header's data word (+4); unless
// the common word's type bits (AND 0x70000) say 0x20000, the sum is kept
// below 0x10000000.
GUEST_DECLARE(000ED090);
