// Which guest routine a host code address belongs to, for the fatal-fault
// report. A guest routine is a host function named sub_XXXXXXXX (the name
// callers use, or a runtime replacement) or __imp__sub_XXXXXXXX (the
// translated body), or any host function the function map records for a
// guest address. The program's own symbol table gives each function's extent.
//
// Safe to call from a signal handler: it maps the program file and reads it
// in place, allocating nothing.
#pragma once

#include <cstdint>

namespace cpu {

// For each of `count` host code addresses, the guest address of the routine
// that holds it, or 0 when it lies in no guest routine (or the program has no
// symbol table). `routines` has `count` entries.
void RoutinesAt(const uintptr_t* code, int count, uint32_t* routines);

}  // namespace cpu
