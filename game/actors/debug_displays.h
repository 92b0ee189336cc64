// The fighter's debug printers.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00049FF0);  // (record, 0): the round display
GUEST_DECLARE(000375C0);  // (actor, word): the names of the set bits of one flag word
GUEST_DECLARE(00037470);  // (actor, 0): a field page
GUEST_DECLARE(000374B0);  // (actor, 0): a field page
GUEST_DECLARE(00037540);  // (actor, 0): a field page
GUEST_DECLARE(00038230);  // (actor, 0): one step of the move log
