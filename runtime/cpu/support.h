// Host routines that translated code calls for single instructions, and the
// register and stack report of every fatal path.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

// A privileged instruction: recorded once per address, otherwise ignored.
void x86_priv(X86Context& ctx, uint32_t address, const char* mnemonic);
// The time-stamp counter: 0 at first use, then the console's 733.33 MHz.
uint64_t x86_rdtsc();
void x86_cpuid(X86Context& ctx);
// rep movs / rep stos with `size`-byte elements (1, 2 or 4), count in ecx.
void x86_rep_movs(X86Context& ctx, uint8_t* base, uint32_t size);
void x86_rep_stos(X86Context& ctx, uint8_t* base, uint32_t size);
void x87_compare(X86Context& ctx, double a, double b);
uint32_t x86_trace(X86Context& ctx, uint32_t address, uint32_t returned_to);

namespace cpu {
constexpr uint64_t kTscHz = 733333333;
}

namespace kernel {
// The guest registers and, within the top `words` stack words, those that
// look like return addresses into translated code, to the log (which the
// crash report copies).
void LogGuestStack(X86Context& ctx, int words);
// The top `words` words of the guest stack as they are, eight to a line
// ("  stack 00FFEFF0: 00000004 00011010 ..."), up to the first word that is
// not committed: the arguments and locals the routines were working on,
// which the calls between routines written in host code mark with
// guest::kReturnMarker rather than a return address.
void LogGuestStackTop(const X86Context& ctx, int words);
}  // namespace kernel
