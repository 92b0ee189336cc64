// The generated tables that describe the translated code, and the registry
// from which the function map is built.
//
// Every guest routine of the game and every runtime replacement registers its
// guest address here during static initialisation (see guest_function.h);
// X86FuncMappings() is the resulting table, ascending by guest address and
// ended by a record whose function is null. Tests register their own routines
// the same way and then call dispatch::Init() again.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

struct X86FuncMapping {
  uint32_t guest;
  uint32_t zero;
  X86Function host;
};

// The half-open guest code range the translation covers, the image extent,
// the entry point and the kernel import table of this build (game/tables.cpp).
extern const uint32_t X86CodeBase;
extern const uint32_t X86CodeEnd;
extern const uint32_t X86ImageBase;
extern const uint32_t X86ImageEnd;
extern const uint32_t X86EntryPoint;
extern const uint32_t X86KernelThunk;

const X86FuncMapping* X86FuncMappings();
// Resumption points inside translated functions, ended by 0.
const uint32_t* X86Continuations();

namespace cpu {
// Records `fn` as the routine at `address`; a later registration of the same
// address replaces an earlier one. Returns true so it can initialise a static.
bool RegisterFunction(uint32_t address, X86Function fn);
bool RegisterContinuation(uint32_t address);
}  // namespace cpu
