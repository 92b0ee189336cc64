// A node program's state array and shape sets.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000ABE90);  // (instance): both shape sets and the state array freed
