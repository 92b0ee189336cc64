// Recording stand-ins for the model routines the pages call: root moves and
// turns, the root's position and heading, and the motion player's restart
// and rebinding.
#include "tests/game-mode-nine/mode_nine_fixture.h"

using namespace mode_nine_test;

extern "C" void sub_0006EE60(X86Context& ctx, uint8_t*) {
  const uint32_t v = guest::Arg(ctx, 1);
  char text[96];
  std::snprintf(text, sizeof text, "move(%X,%g,%g,%g)", guest::Arg(ctx, 0), guest::ReadF32(v),
                guest::ReadF32(v + 4), guest::ReadF32(v + 8));
  Trace().push_back(text);
  guest::Return(ctx);
}
extern "C" void sub_0006EC50(X86Context& ctx, uint8_t*) {
  Trace().push_back("turn(" + std::to_string(static_cast<int32_t>(guest::Arg(ctx, 1))) + ")");
  guest::Return(ctx);
}
extern "C" void sub_0006EF30(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 1);
  guest::WriteF32(out, 1.5f);
  guest::WriteF32(out + 4, 2.0f);
  guest::WriteF32(out + 8, -3.0f);
  ctx.eax = out;
  guest::Return(ctx);
}
extern "C" void sub_0006EF00(X86Context& ctx, uint8_t*) {
  ctx.eax = 0x4000;
  guest::Return(ctx);
}
extern "C" void sub_00074960(X86Context& ctx, uint8_t*) {
  Trace().push_back(Seen(ctx, "restart", 3));
  guest::Return(ctx);
}
extern "C" void sub_000741E0(X86Context& ctx, uint8_t*) {
  Trace().push_back(Seen(ctx, "bind", 1));
  guest::Return(ctx);
}
