// The spark routines of the effect system, replaced in this test program by
// recording fakes that hand out the fixture's fake records.
#include <string>

#include "tests/game-object-scripts/effect_fakes.h"

using namespace objscript_test;

extern "C" void sub_0002AC00(X86Context& ctx, uint8_t*) {
  ctx.eax = FakeRecord();
  if (ctx.eax != 0) guest::Write32(ctx.eax + 32, ctx.eax + 200);
  Calls().push_back("spark(" + std::to_string(guest::Arg(ctx, 1)) + "," +
                    std::to_string(guest::Arg(ctx, 2)) + ")");
  guest::Return(ctx);
}

extern "C" void sub_0002B180(X86Context& ctx, uint8_t*) {
  ctx.eax = FakeRecord();
  Calls().push_back("spark on(" + std::to_string(guest::Arg(ctx, 1)) + "," +
                    std::to_string(guest::Arg(ctx, 2)) + "," + Hex(guest::Arg(ctx, 3)) + ")");
  guest::Return(ctx);
}

extern "C" void sub_0002BCF0(X86Context& ctx, uint8_t*) {
  ctx.eax = FakeRecord();
  if (ctx.eax != 0) {
    for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(ctx.eax + 36 + 4 * i, 1.0f + i);
  }
  Saw("attach", guest::Arg(ctx, 1));
  guest::Return(ctx);
}

extern "C" void sub_0002B660(X86Context& ctx, uint8_t*) {
  Saw("spark float", guest::Arg(ctx, 1));
  guest::Return(ctx);
}
