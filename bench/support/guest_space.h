// The guest address space for benchmarks that touch guest memory, shared by
// every benchmark program.
#pragma once

#include <cstdint>

namespace benchsupport {
// Reserves the guest space once and publishes its base.
void EnsureGuestSpace();
// Committed guest memory the benchmarks may use freely (64 KB).
uint32_t Scratch();
}  // namespace benchsupport
