// Replacements under synthetic ids (0xFFFF00xx) for further maths functions.
// No translated code refers to these ids in this title, so they are never
// reached; their translated defaults trap with "not in this image".
#include <cmath>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

#define SYNTHETIC_DEFAULT(ID)                                  \
  extern "C" void __imp__sub_##ID(X86Context& ctx, uint8_t*) { \
    x86_trap(ctx, 0x##ID, "not in this image");                \
  }

#define SYNTHETIC_MATHS(ID, FN)                         \
  SYNTHETIC_DEFAULT(ID)                                 \
  extern "C" void sub_##ID(X86Context& ctx, uint8_t*) { \
    double& top = x87::St(ctx, 0);                      \
    top = FN(top);                                      \
    guest::Return(ctx);                                 \
  }

SYNTHETIC_MATHS(FFFF006E, std::sin)
SYNTHETIC_MATHS(FFFF006B, std::cos)
SYNTHETIC_MATHS(FFFF0070, std::tan)
SYNTHETIC_MATHS(FFFF006A, std::atan)
SYNTHETIC_MATHS(FFFF006F, std::sqrt)
SYNTHETIC_MATHS(FFFF006C, std::log)
SYNTHETIC_MATHS(FFFF006D, std::log10)
