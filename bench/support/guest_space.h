// The guest address space for benchmarks that touch guest memory, shared by
// every benchmark program.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace benchsupport {
// Reserves the guest space once and publishes its base.
void EnsureGuestSpace();
// Committed guest memory the benchmarks may use freely (64 KB).
uint32_t Scratch();
// A guest context with a 64 KB stack, the game image's range committed and
// the dispatch table built from every routine registered so far.
X86Context& NewGuestContext();
}  // namespace benchsupport
