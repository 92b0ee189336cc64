// Recorders at the guest addresses of vibration, the music stop request,
// the task broadcast, the pad layer mode and the records views: strong definitions replace the
// weak ones for every call, direct or by address.
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_call.h"
#include "tests/game-frontend-option-pages/pages_fixture.h"

using pages_test::Seen;

extern "C" void sub_0007B610(X86Context& ctx, uint8_t*) {
  Seen().vibration_starts.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  guest::Return(ctx);
}
extern "C" void sub_0007B5C0(X86Context& ctx, uint8_t*) {
  Seen().vibration_stops.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}
extern "C" void sub_000C20B0(X86Context& ctx, uint8_t*) {
  ++Seen().stop_requests;
  ctx.eax = 1;
  guest::Return(ctx);
}
extern "C" void sub_0007BF50(X86Context& ctx, uint8_t*) {
  Seen().broadcasts.push_back(guest::Arg(ctx, 0));
  Seen().broadcast_parameters.push_back(guest::Read32(tasks::broadcast::kParameter));
  guest::Return(ctx);
}
extern "C" void sub_00082800(X86Context& ctx, uint8_t*) {
  Seen().redraws.push_back({ctx.eax, guest::Arg(ctx, 0)});
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_00082490(X86Context& ctx, uint8_t*) {
  Seen().subjects.push_back({ctx.eax, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_00081C30(X86Context& ctx, uint8_t*) {
  Seen().subjects.push_back({ctx.eax, guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_0007AD70(X86Context& ctx, uint8_t*) {
  Seen().layer_modes.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}
