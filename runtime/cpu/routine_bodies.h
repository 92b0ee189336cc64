// Routines the runtime wraps. The game writes such a routine
//
//   GUEST_BODY(00016C50) { ... }
//
// which defines only its body, __imp__sub_00016C50, and records it as the
// body at that address. The runtime's GUEST_REPLACEMENT of the same address
// owns the sub_ name (so no definition of the program replaces another) and
// continues into FindBody(0x16C50), which is nullptr in a program without
// that body (a console-library routine this title's code does not include).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace cpu {
bool RegisterBody(uint32_t address, X86Function body);
X86Function FindBody(uint32_t address);
}  // namespace cpu

#define GUEST_BODY(ADDR)                                             \
  extern "C" void __imp__sub_##ADDR(X86Context& ctx, uint8_t* base); \
  [[maybe_unused]] static const bool s_body_##ADDR =                 \
      cpu::RegisterBody(0x##ADDR, &__imp__sub_##ADDR);               \
  extern "C" void __imp__sub_##ADDR(X86Context& ctx, [[maybe_unused]] uint8_t* base)
