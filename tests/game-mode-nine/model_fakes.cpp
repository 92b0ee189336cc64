// Recording stand-ins for the model, motion and name routines the viewer's
// model loading and frame handler call. Instances come from a list the test
// fills; motion players are GameHeap blocks so the release callback can
// free them.
#include <cstring>

#include "tests/game-mode-nine/model_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(00020410)

GUEST_DECLARE(00072640);

using namespace mode_nine_test;

// The light-list loader: the test's stand-in when it set one.
extern "C" void sub_00072640(X86Context& ctx, uint8_t* base) {
  if (X86Function f = ModelTest::LightsLoad()) return f(ctx, base);
  __imp__sub_00072640(ctx, base);
}
extern "C" void sub_00072920(X86Context& ctx, uint8_t*) {
  const uint32_t index = guest::Arg(ctx, 1);
  ctx.eax = index < ModelTest::Instances().size() ? ModelTest::Instances()[index] : 0;
  guest::Return(ctx);
}
extern "C" void sub_00072B00(X86Context& ctx, uint8_t*) {
  Trace().push_back(Seen(ctx, "release", 1));
  guest::Return(ctx);
}
extern "C" void sub_00073D30(X86Context& ctx, uint8_t*) {
  ctx.eax = guest::Call(ctx, sub_00079FF0, {kGameHeap, 256});
  if (ctx.eax != 0) guest::Fill(ctx.eax, 0, 256);
  guest::Return(ctx);
}
extern "C" void sub_00072C90(X86Context& ctx, uint8_t*) {
  Trace().push_back("install(slot " + std::to_string(guest::Arg(ctx, 2)) + "," +
                    Hex(guest::Arg(ctx, 3)) + ")");
  guest::Return(ctx);
}
extern "C" void sub_00075220(X86Context& ctx, uint8_t*) {
  const std::string name = kernel::ReadCString(guest::Arg(ctx, 0), 256);
  Trace().push_back("load(" + name + ")");
  ctx.eax = name.find("MISSING") == std::string::npos ? ModelTest::MotionRecord() : 0;
  guest::Return(ctx);
}
extern "C" void sub_000745C0(X86Context& ctx, uint8_t*) {
  Trace().push_back("step");
  guest::Return(ctx);
}
extern "C" void sub_0006E900(X86Context& ctx, uint8_t*) {
  Trace().push_back("rebuild");
  guest::Return(ctx);
}
extern "C" void sub_00073BC0(X86Context& ctx, uint8_t*) {
  Trace().push_back("print part");
  guest::Return(ctx);
}
extern "C" void sub_0006D520(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_00017B40(X86Context& ctx, uint8_t*) {
  Trace().push_back("dirty");
  guest::Return(ctx);
}
extern "C" void sub_000196E0(X86Context& ctx, uint8_t*) {
  Trace().push_back(Seen(ctx, "builtin lights", 1));
  ctx.eax = 0x1234;
  guest::Return(ctx);
}
// (buffer, kind, a, b, c, format): "K<kind>-<a>-<b>-<c>.BIN".
extern "C" void sub_0004FCD0(X86Context& ctx, uint8_t*) {
  char text[64];
  std::snprintf(text, sizeof text, "K%d-%d-%d-%d.BIN", static_cast<int32_t>(guest::Arg(ctx, 1)),
                static_cast<int32_t>(guest::Arg(ctx, 2)), static_cast<int32_t>(guest::Arg(ctx, 3)),
                static_cast<int32_t>(guest::Arg(ctx, 4)));
  guest::WriteBytes(guest::Arg(ctx, 0), text, std::strlen(text) + 1);
  Trace().push_back(std::string("name ") + text);
  // The formatter's result is no address: callers read the buffer.
  ctx.eax = static_cast<uint32_t>(std::strlen(text));
  guest::Return(ctx);
}
