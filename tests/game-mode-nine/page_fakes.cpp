// Recording stand-ins for the routines the pages call: root moves and
// turns, the root's position and heading, the motion player's restart and
// rebinding, and the texture set's printout.
#include <cstring>

#include "tests/game-mode-nine/page_fixture.h"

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
extern "C" void sub_00072920(X86Context& ctx, uint8_t*) {
  Trace().push_back("model(" + kernel::ReadCString(guest::Arg(ctx, 0), 64) + ")");
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_00072B00(X86Context& ctx, uint8_t*) {
  Trace().push_back(Seen(ctx, "release", 1));
  guest::Return(ctx);
}
// (buffer, kind, a, b, c, format): "K<kind>-<a>-<b>".
extern "C" void sub_0004FCD0(X86Context& ctx, uint8_t*) {
  char text[64];
  std::snprintf(text, sizeof text, "K%d-%d-%d", static_cast<int32_t>(guest::Arg(ctx, 1)),
                static_cast<int32_t>(guest::Arg(ctx, 2)), static_cast<int32_t>(guest::Arg(ctx, 3)));
  guest::WriteBytes(guest::Arg(ctx, 0), text, std::strlen(text) + 1);
  ctx.eax = guest::Arg(ctx, 0);
  guest::Return(ctx);
}
// A texture of any kind and size takes 2047 bytes.
extern "C" void sub_000759D0(X86Context& ctx, uint8_t*) {
  ctx.eax = 2047;
  guest::Return(ctx);
}
// The cached resources of kind 8: PageTest::Resources() gives their data.
extern "C" void sub_00074AB0(X86Context& ctx, uint8_t*) {
  ctx.eax = static_cast<uint32_t>(PageTest::Resources().size());
  guest::Return(ctx);
}
extern "C" void sub_00074A50(X86Context& ctx, uint8_t*) {
  const uint32_t n = guest::Arg(ctx, 2);
  ctx.eax = n < PageTest::Resources().size() ? PageTest::Records()[n] : 0;
  guest::Return(ctx);
}
// The texture set's figures are the resource cache's to print; the page only
// asks for them.
extern "C" void sub_00075A80(X86Context& ctx, uint8_t*) {
  Trace().push_back(Seen(ctx, "values", 4));
  guest::Return(ctx);
}
