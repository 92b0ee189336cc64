// Calling guest routines from host code, and reading the arguments a routine
// was called with, exactly as translated code does it: arguments pushed last
// first, then a return address; the callee's ret pops the return address
// (and, for stdcall, its arguments).
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/x87.h"

namespace guest {

// The return address pushed by host code that calls into the guest.
constexpr uint32_t kReturnMarker = 0xFFFFFFF0;

inline void Push(X86Context& ctx, uint32_t value) {
  ctx.esp -= 4;
  Write32(ctx.esp, value);
}

inline uint32_t Pop(X86Context& ctx) {
  uint32_t v = Read32(ctx.esp);
  ctx.esp += 4;
  return v;
}

// Argument i (from 0) of the routine now running, read at esp + 4 + 4 i as
// the routine found its stack on entry.
inline uint32_t Arg(const X86Context& ctx, int i) {
  return Read32(ctx.esp + 4 + 4 * i);
}
inline float ArgF32(const X86Context& ctx, int i) {
  return std::bit_cast<float>(Arg(ctx, i));
}

// A float argument as the 32-bit word it is pushed as.
inline uint32_t F(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Returns from the routine now running: pops the return address and `pop`
// more bytes (ret n).
inline void Return(X86Context& ctx, uint32_t pop = 0) {
  ctx.esp += 4 + pop;
}

// Registers a callee takes arguments in (thiscall ecx, fastcall ecx and edx,
// and the register arguments of the game's own routines).
struct Registers {
  std::optional<uint32_t> eax, ecx, edx, ebx, esi, edi;
};

enum class Convention { kCdecl, kStdcall };

// Calls `fn` (or the routine at guest `target`, through the indirect-call
// dispatch) with stack arguments and returns eax. For cdecl the caller removes
// the arguments afterwards, as translated code does; a stdcall callee removed
// them itself.
uint32_t Call(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args = {},
              const Registers& regs = {}, Convention conv = Convention::kCdecl,
              uint32_t return_address = kReturnMarker);
uint32_t CallAddress(X86Context& ctx, uint32_t target, std::initializer_list<uint32_t> args = {},
                     const Registers& regs = {}, Convention conv = Convention::kCdecl,
                     uint32_t return_address = kReturnMarker);

// A call whose result is on the x87 stack: returns ST(0) and pops it.
double CallFloat(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args = {},
                 const Registers& regs = {}, Convention conv = Convention::kCdecl);

}  // namespace guest

namespace kernel {
// Runs the guest function at `address` with `count` arguments on `ctx` and
// returns its eax; the eight general registers, esp included, are restored
// afterwards whatever the callee removed from the stack.
uint32_t CallGuest(X86Context& ctx, uint32_t address, const uint32_t* args, uint64_t count);
}  // namespace kernel
