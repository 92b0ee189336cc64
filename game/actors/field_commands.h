// The workers the fighters' script families call to set ActorRecord fields.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00036AB0);  // (actor, kind, a, b) four-way setter
