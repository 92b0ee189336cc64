// The runner's dispatch step, for code that runs script instructions.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::script {

// Runs the instruction at ip on bank through the family its op byte names:
// the next instruction's address, or 0.
uint32_t Dispatch(X86Context& ctx, uint32_t environment, uint32_t bank, uint32_t ip);

// Runs from ip until an instruction answers 0 (handler and per-frame scripts).
void RunToZero(X86Context& ctx, uint32_t environment, uint32_t bank, uint32_t ip);

}  // namespace game::script

// Program starts: each makes a task running the program and answers its
// task data, or 0.
GUEST_DECLARE(000DC4C0);  // (name, priority, word): last in its priority
GUEST_DECLARE(000DC520);  // (name, priority, word): first in its priority
GUEST_DECLARE(000DC420);  // (image, offset, priority, word): last in its priority
GUEST_DECLARE(000DC470);  // (image, offset, priority, word): first in its priority
