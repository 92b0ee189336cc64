// Recording stand-ins for the colour-register wrapper and the cache setter,
// and a recording forwarder of the mirror's mode retirement, so that the
// block tests see every call that gets through.
#include "tests/game-lights/recording_colour_calls.h"

#include "runtime/cpu/guest_call.h"

namespace lights_test {

std::vector<std::string>& ColourCalls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

}  // namespace lights_test

using lights_test::ColourCalls;

extern "C" void sub_00035750(X86Context& ctx, uint8_t*) {
  char text[48];
  std::snprintf(text, sizeof text, "colour %u %08X", guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  ColourCalls().push_back(text);
  guest::Return(ctx);
}

extern "C" void sub_000203C0(X86Context& ctx, uint8_t*) {
  ColourCalls().push_back("cache " + std::to_string(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

extern "C" void sub_000202E0(X86Context& ctx, uint8_t* base) {
  ColourCalls().push_back("retire " + std::to_string(guest::Arg(ctx, 0)));
  __imp__sub_000202E0(ctx, base);
}
