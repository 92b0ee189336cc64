// Recorders for the save-data flow, the script program start and the pad
// count: strong definitions replace the built routines for every call.
#include "runtime/cpu/guest_call.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

using menu_test::Heard;

extern "C" void sub_000BE110(X86Context& ctx, uint8_t*) {
  Heard().save_flows.push_back(guest::Arg(ctx, 0));
  ctx.eax = 1;
  guest::Return(ctx);
}
extern "C" void sub_000DC4C0(X86Context& ctx, uint8_t*) {
  Heard().program_starts.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  ctx.eax = Heard().program_task;
  guest::Return(ctx);
}
extern "C" void sub_00035B70(X86Context& ctx, uint8_t*) {
  ctx.eax = Heard().pads;
  guest::Return(ctx);
}
