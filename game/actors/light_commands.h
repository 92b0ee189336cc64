// What the light commands build on.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000723B0);  // () -> the pooled light entries deleted
GUEST_DECLARE(00072480);  // () -> a light at the origin reaching 100
GUEST_DECLARE(00072590);  // (model, n, 0) -> light set n of the model's resource, or 0
GUEST_DECLARE(00072640);  // (name, n, 0) -> light list n of the named resource, or 0
GUEST_DECLARE(00072740);  // () -> lists walked: bit 0x20 cleared on every light entry's lights
GUEST_DECLARE(000727B0);  // () -> lists walked: bit 0x20 set on every light entry's lights
