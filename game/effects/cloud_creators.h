// The particle clouds' creators.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000AB160);  // (owner, texture holder, parts, count, capacity) -> the cloud, or 0
GUEST_DECLARE(000AB280);  // (flags, owner, texture holder, position matrix, direction matrix) ->
                          // the cloud, or 0
