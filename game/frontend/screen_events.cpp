// What every front-end screen routine does the same way: screen events to
// all tasks and menu sounds.
#include "game/frontend/neighbours.h"
#include "game/frontend/screens.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace frontend {

void ScreenEvent(X86Context& ctx, uint32_t parameter) {
  guest::Write32(kBroadcastParameter, parameter);
  guest::Call(ctx, sub_0007BF50, {kScreenEvent});
}

void Sound(X86Context& ctx, uint32_t id, uint32_t parameter, uint32_t a, uint32_t b) {
  guest::Call(ctx, sub_000C2CF0, {id, parameter, a, b});
}

void MenuSound(X86Context& ctx, uint32_t parameter) {
  Sound(ctx, kMenuSound, parameter, kMenuLevel, 0);
}

}  // namespace frontend
