// Recording stand-ins for the screen, pause and set-up routines the round
// results and the end-of-round sequence call directly.
#include <string>

#include "tests/game-actors/actor_fixture.h"

namespace {

// Appends the name and n arguments to Calls() as one line, then puts the prepared answer, or 0, in
// eax and returns to the guest caller. With floats set, argument 0 is still printed as an integer,
// as in "ramp 3 1.02 1.02 0".
void Log(X86Context& ctx, const char* name, int n, bool floats = false) {
  std::string line = name;
  for (int i = 0; i < n; ++i) {
    line += ' ';
    if (floats && i > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", guest::ArgF32(ctx, i));
      line += text;
    } else {
      // Printed as signed, so an argument of 0xFFFFFFFF is recorded as -1.
      line += std::to_string(static_cast<int32_t>(guest::Arg(ctx, i)));
    }
  }
  actors_test::Calls().push_back(line);
  auto a = actors_test::Answers().find(name);
  ctx.eax = a != actors_test::Answers().end() ? a->second : 0;
  guest::Return(ctx);
}

}  // namespace

extern "C" void sub_000C05F0(X86Context& ctx, uint8_t*) {
  Log(ctx, "ramp", 4, true);
}
extern "C" void sub_000C0530(X86Context& ctx, uint8_t*) {
  Log(ctx, "toggle", 2);
}
extern "C" void sub_000C0570(X86Context& ctx, uint8_t*) {
  Log(ctx, "value", 1);
}
extern "C" void sub_000C0680(X86Context& ctx, uint8_t*) {
  Log(ctx, "flags", 1);
}
extern "C" void sub_0007BA50(X86Context& ctx, uint8_t*) {
  Log(ctx, "pause", 1);
}
extern "C" void sub_00040A40(X86Context& ctx, uint8_t*) {
  Log(ctx, "confirm", 0);
}
extern "C" void sub_00040BC0(X86Context& ctx, uint8_t*) {
  Log(ctx, "followup", 1);
}
extern "C" void sub_00040CE0(X86Context& ctx, uint8_t*) {
  Log(ctx, "clearports", 2);
}
extern "C" void sub_00059A00(X86Context& ctx, uint8_t*) {
  Log(ctx, "ranking", 2);
}
