// The system library's debug output of a 0-terminated text, as the game calls it.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace xapi {
// Debug-output lines a run writes to the log; later ones are only counted.
constexpr uint32_t kLoggedDebugLines = 200;
// Starts the allowance and the count of unlogged lines afresh, as a new run
// has them: a process that runs one test after another treats each as a run.
void RestartDebugOutputCount();
}  // namespace xapi

// stdcall (text): logs the text and returns, as the console does when no
// debugger is attached.
GUEST_DECLARE(000DDAE0);
