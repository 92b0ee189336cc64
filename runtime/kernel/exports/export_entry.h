// How a kernel export is written:
//
//   KERNEL_EXPORT(187, NtClose) {
//     const Args args(ctx);
//     ...
//     ReturnStdcall(ctx, 1, status);
//   }
//
// defines the handler kernel::kentry_NtClose (ctx and base are its
// parameters) and the flag kernel::kreg_NtClose whose initialiser registers
// it, so every export of a file is registered during that file's static
// initialisation. Use inside namespace kernel.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/kernel/args.h"
#include "runtime/kernel/exports.h"

#define KERNEL_EXPORT(ORDINAL, NAME)                                           \
  void kentry_##NAME(X86Context& ctx, uint8_t* base);                          \
  bool kreg_##NAME = ::kernel::RegisterExport(ORDINAL, #NAME, &kentry_##NAME); \
  void kentry_##NAME(X86Context& ctx, [[maybe_unused]] uint8_t* base)

// A fastcall export: arguments in ecx and edx, `slots` more on the stack.
namespace kernel {
inline void ReturnFastcall(X86Context& ctx, uint32_t stack_slots, uint32_t eax) {
  ReturnStdcall(ctx, stack_slots, eax);
}
}  // namespace kernel
