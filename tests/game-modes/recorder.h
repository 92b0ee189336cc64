// Recording fakes for the mode tests: each fake appends its name and its
// stack arguments (in hex) to one trace, so a test compares whole call
// sequences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/cpu/guest_call.h"

namespace modes_test {

extern std::vector<std::string> g_trace;

std::string Hex(uint32_t value);
// Appends "name a0 a1 ..." with `args` stack arguments of the running call.
void Record(const X86Context& ctx, const char* name, int args);
// The entries of the trace that start with `prefix`.
std::vector<std::string> Matching(const std::string& prefix);

}  // namespace modes_test

// A strong cdecl fake of sub_ADDR that records its call and answers RESULT.
#define RECORDING_FAKE(ADDR, NAME, ARGS, RESULT)          \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    modes_test::Record(ctx, NAME, ARGS);                  \
    ctx.eax = (RESULT);                                   \
    guest::Return(ctx);                                   \
  }

// A recording fake of a routine reached by guest address.
template <const char* kName, int kArgs, uint32_t kResult = 0>
void AddressFake(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, kName, kArgs);
  ctx.eax = kResult;
  guest::Return(ctx);
}
