// The guest address space for benchmarks that touch guest memory.
#pragma once

#include <cstdint>

namespace kernelbench {
// Reserves the guest space once and publishes its base.
void EnsureGuestSpace();
// Committed guest memory the benchmarks may use freely (64 KB).
uint32_t Scratch();
}  // namespace kernelbench
