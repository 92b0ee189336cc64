// Recorders at the guest addresses of the save-data dialogs and the media
// player: these strong definitions replace the built ones for every call,
// direct or by address.
#include "runtime/cpu/guest_call.h"
#include "tests/game-frontend-option-screens/screens_fixture.h"

using screens_test::Player;

extern "C" void sub_000BE0F0(X86Context& ctx, uint8_t*) {
  ++Player().loads;
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_000BEF90(X86Context& ctx, uint8_t*) {
  ++Player().saves;
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_000C4700(X86Context& ctx, uint8_t*) {
  ctx.eax = Player().player_state;
  guest::Return(ctx);
}
extern "C" void sub_000C46C0(X86Context& ctx, uint8_t*) {
  ctx.eax = static_cast<uint32_t>(Player().player_busy);
  guest::Return(ctx);
}
extern "C" void sub_000C4710(X86Context& ctx, uint8_t*) {
  Player().plays.push_back({guest::Arg(ctx, 0), guest::Arg(ctx, 1)});
  ctx.eax = Player().play_result;
  guest::Return(ctx);
}
