// Calls whose target is known only at run time: indirect calls by guest
// address (translated code, host thunks, kernel export thunks), the kernel
// gate by ordinal, the fatal trap and resumption inside a function.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/cpu/context.h"

namespace dispatch {

constexpr uint32_t kHostThunkBase = 0xFD000000;
constexpr uint32_t kKernelThunkBase = 0xFE000000;
constexpr uint32_t kExportCount = 400;

extern uint32_t g_lo, g_hi;
// One slot per guest byte of code: indexing needs no search.
extern std::vector<X86Function> g_table;
extern std::vector<bool> g_continuation;
extern std::vector<X86Function> g_host_thunks;
extern std::mutex g_host_lock;

// Builds the table from the function map; may be called again (tests that
// register routines of their own).
void Init();
X86Function Find(uint32_t address);
uint32_t HostThunk(X86Function fn);
uint32_t KernelThunkAddress(uint32_t ordinal);

}  // namespace dispatch

void x86_icall(X86Context& ctx, uint8_t* base, uint32_t target);
void x86_kernel(X86Context& ctx, uint8_t* base, uint32_t ordinal);
[[noreturn]] void x86_trap(X86Context& ctx, uint32_t address, const char* reason);
void x86_resume(X86Context& ctx, uint8_t* base, const X86Resume& r);
