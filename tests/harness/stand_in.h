// Stand-ins for routines the code under test calls by name. A test binary
// defines such a routine strongly with STAND_IN(ADDR); the definition runs the
// stand-in the running test installed for it with harness::StandIn, and the
// routine's own body when there is none. Every test starts with none
// installed, so a stand-in never leaks into the next test of the process.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "runtime/cpu/guest_function.h"

namespace harness {

inline std::map<X86Function, X86Function>& StandIns() {
  static std::map<X86Function, X86Function> s_stand_ins;
  return s_stand_ins;
}

// From now until the test ends, calls of `routine` run `stand_in`.
inline void StandIn(X86Function routine, X86Function stand_in) {
  StandIns()[routine] = stand_in;
}

// From now on, calls of `routine` run its own body again.
inline void NoStandIn(X86Function routine) {
  StandIns().erase(routine);
}

// The stand-in installed for `routine`, or nullptr.
inline X86Function StandInFor(X86Function routine) {
  const auto it = StandIns().find(routine);
  return it == StandIns().end() ? nullptr : it->second;
}

class StandInReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { StandIns().clear(); }
};
inline const bool s_stand_in_reset = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new StandInReset);
  return true;
}();

}  // namespace harness

#define STAND_IN(ADDR)                                         \
  GUEST_DECLARE(ADDR);                                         \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) { \
    X86Function f = harness::StandInFor(&sub_##ADDR);          \
    if (f != nullptr && f != &sub_##ADDR) return f(ctx, base); \
    __imp__sub_##ADDR(ctx, base);                              \
  }
