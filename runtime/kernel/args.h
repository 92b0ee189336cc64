// The argument view of a kernel export or a replaced guest function, and the
// shape every export handler shares.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"

namespace kernel {

// Holds the guest esp at the moment the handler was entered: the return
// address is at esp, argument i (from 0) at esp + 4 + 4 i. A 64-bit argument
// takes two slots, low word first; a byte argument takes a whole slot.
struct Args {
  uint32_t esp;

  explicit Args(const X86Context& ctx) : esp(ctx.esp) {}
  uint32_t operator[](int i) const { return guest::Read32(esp + 4 + 4 * i); }
  uint32_t u32(int i) const { return (*this)[i]; }
  uint8_t u8(int i) const { return static_cast<uint8_t>((*this)[i]); }
  int32_t i32(int i) const { return static_cast<int32_t>((*this)[i]); }
  uint64_t u64(int i) const {
    return static_cast<uint64_t>((*this)[i]) | (static_cast<uint64_t>((*this)[i + 1]) << 32);
  }
  uint32_t return_address() const { return guest::Read32(esp); }
};

// Stores a result and returns as a stdcall function with `slots` argument
// slots would (ret 4 * slots).
inline void ReturnStdcall(X86Context& ctx, uint32_t slots, uint32_t eax) {
  ctx.eax = eax;
  ctx.esp += 4 + 4 * slots;
}

inline void ReturnStdcall64(X86Context& ctx, uint32_t slots, uint64_t value) {
  ctx.eax = static_cast<uint32_t>(value);
  ctx.edx = static_cast<uint32_t>(value >> 32);
  ctx.esp += 4 + 4 * slots;
}

}  // namespace kernel
