// Stand-ins for built routines that code under test calls by name.
//
//   STAND_IN_ROUTINE(00016C50)
//
// at file scope in a test binary defines sub_00016C50 strongly: it runs the
// stand-in a test chose with harness::StandIn(0x16C50, fn), or the routine's
// own body (__imp__sub_00016C50) when none is chosen. Every test starts with
// no stand-ins (GuestTest::SetUp forgets them), so a fixture chooses its
// stand-ins in its SetUp, as it once registered fakes at the routines'
// addresses.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "runtime/cpu/guest_function.h"

namespace harness {

inline std::unordered_map<uint32_t, X86Function>& StandIns() {
  static std::unordered_map<uint32_t, X86Function> s_stand_ins;
  return s_stand_ins;
}

// Makes `fn` run in place of the built routine at `address` (nullptr: the
// routine itself again).
inline void StandIn(uint32_t address, X86Function fn) {
  if (fn == nullptr) {
    StandIns().erase(address);
  } else {
    StandIns()[address] = fn;
  }
}

inline X86Function StandInFor(uint32_t address) {
  const auto it = StandIns().find(address);
  return it == StandIns().end() ? nullptr : it->second;
}

}  // namespace harness

#define STAND_IN_ROUTINE(ADDR)                                               \
  GUEST_DECLARE(ADDR);                                                       \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) {               \
    if (const X86Function fn = harness::StandInFor(0x##ADDR); fn != nullptr) \
      fn(ctx, base);                                                         \
    else                                                                     \
      __imp__sub_##ADDR(ctx, base);                                          \
  }
