// The system library's start-up at the executable's entry point, the first
// guest thread's routine: the run-time library's static initialisers (the
// media player's global object, the stream file handle's closing at exit),
// then the game's main, which never returns.
#include "game/main/game_main.h"
#include "game/movies/movies.h"
#include "game/sound/music.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_REPLACEMENT(000DFB81) {
  guest::Call(ctx, sub_000EAA60);
  guest::Call(ctx, sub_000EAA80);
  guest::Call(ctx, sub_0007D2B0, {0, 0, 0});
  guest::Return(ctx);
}
