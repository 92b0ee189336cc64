// Guest exception dispatch along the thread's registration chain.
//
// Exception record (guest): +0 code, +4 flags, +8 chained record, +12
// exception address, +16 parameter count, +20 up to 15 parameters.
// Registration record (on the guest stack): +0 next, +4 handler. The chain's
// head is fs:[0]; 0 and 0xFFFFFFFF end it.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/kernel/args.h"

namespace kernel {

// Offers the record (slot 1) to each handler of the chain; returns 0 when
// one continues execution, otherwise logs the exception and traps.
uint32_t kimpl_RtlRaiseException(X86Context& ctx, Args a);

}  // namespace kernel
