// How a guest routine is written.
//
//   GUEST_FUNCTION(00016C50) {
//     ...   // ctx and base are the routine's parameters
//   }
//
// defines the translated body __imp__sub_00016C50, the name callers use,
// sub_00016C50 (an alias of the body, weak where test binaries are built, so
// a test fake that defines sub_00016C50 strongly takes its place everywhere),
// and the routine's record in the function map, so indirect calls by guest
// address find it. The address is written once, as eight upper-case hex.
//
// GUEST_REPLACEMENT(000EF4D0) { ... } defines a strong sub_ name: a runtime
// replacement of a console-library function, registered at its address.
// GUEST_DECLARE(000E3B06); declares a routine defined elsewhere.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/function_map.h"

#define GUEST_DECLARE(ADDR)                                   \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base); \
  extern "C" void __imp__sub_##ADDR(X86Context& ctx, uint8_t* base)

// Test binaries stand in for routines by defining their sub_ names (or a
// function marked TARNWICK_REPLACEABLE) again, so there the names are weak.
// Built for Windows, where no test binary replaces a routine, they are
// ordinary definitions: the cross linker (binutils 2.40) leaves a weak
// definition that another object uses undefined. The program itself never
// replaces one definition with another: a routine the runtime wraps is
// written GUEST_BODY (routine_bodies.h).
#if !defined(_WIN32)
#define TARNWICK_REPLACEABLE __attribute__((weak))
#define GUEST_ROUTINE_NAME(ADDR) __attribute__((weak, alias("__imp__sub_" #ADDR)))
#else
#define TARNWICK_REPLACEABLE
#define GUEST_ROUTINE_NAME(ADDR) __attribute__((alias("__imp__sub_" #ADDR)))
#endif

#define GUEST_FUNCTION(ADDR)                                                           \
  extern "C" void __imp__sub_##ADDR(X86Context& ctx, uint8_t* base);                   \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) GUEST_ROUTINE_NAME(ADDR); \
  [[maybe_unused]] static const bool s_registered_##ADDR =                             \
      cpu::RegisterFunction(0x##ADDR, &sub_##ADDR);                                    \
  extern "C" void __imp__sub_##ADDR(X86Context& ctx, [[maybe_unused]] uint8_t* base)

#define GUEST_REPLACEMENT(ADDR)                               \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base); \
  [[maybe_unused]] static const bool s_replaced_##ADDR =      \
      cpu::RegisterFunction(0x##ADDR, &sub_##ADDR);           \
  extern "C" void sub_##ADDR(X86Context& ctx, [[maybe_unused]] uint8_t* base)
