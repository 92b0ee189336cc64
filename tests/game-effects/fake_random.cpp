// The game's random routines replaced for the whole scripted binary.
#include "tests/game-effects/fake_random.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

using namespace effects_test;

// Returns its value on the x87 stack; the call counter rises even when the default is served.
extern "C" void sub_0001D8F0(X86Context& ctx, uint8_t*) {
  ++RandomFloatCalls();
  float v = DefaultRandomFloat();
  if (!RandomFloats().empty()) {
    v = RandomFloats().front();
    RandomFloats().pop_front();
  }
  x87::Push(ctx, v);
  guest::Return(ctx);
}

// Returns in eax, with 0 once the queue is empty; these calls are not counted.
extern "C" void sub_0001D8D0(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  if (!RandomWords().empty()) {
    ctx.eax = RandomWords().front();
    RandomWords().pop_front();
  }
  guest::Return(ctx);
}
