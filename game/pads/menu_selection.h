// Menu selection records.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0007A450);  // menu record init (record, procedure, count)
GUEST_DECLARE(0007AA00);  // menu step (record)
