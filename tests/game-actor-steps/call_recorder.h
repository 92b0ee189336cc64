// Recording stand-ins for the routines a step calls: each logs
// "XXXXXXXX(a,b,...)" with its stack arguments and returns a chosen eax, or
// pushes a chosen float for the routines that answer on the x87 stack.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/context.h"

namespace steps_test {

std::vector<std::string>& Calls();
std::map<uint32_t, uint32_t>& Results();  // eax by routine address (default 0)
std::map<uint32_t, double>& FloatResults();

void Log(uint32_t address, int args, X86Context& ctx);

// The line Log writes for a call of `address` with `args`.
std::string Line(uint32_t address, std::initializer_list<int64_t> args = {});

// Logs, answers and returns like the routine at A with N stack arguments.
template <uint32_t A, int N>
void Recorder(X86Context& ctx, uint8_t*) {
  Log(A, N, ctx);
}

}  // namespace steps_test

// A strong stand-in for a routine this binary calls directly.
#define STEPS_RECORD(ADDR, N)                                  \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) { \
    steps_test::Recorder<0x##ADDR, N>(ctx, base);              \
  }
