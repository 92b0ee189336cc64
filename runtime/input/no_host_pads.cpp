// The pad layer before host game pads are wired up: every host slot is
// empty, but the per-title hooks still see every poll and rumble, so the
// keyboard pad and the port mapping work.
#include "runtime/app/game_info/game_info.h"
#include "runtime/input/pad.h"

namespace input {

void Init() {}

Pad Poll(int slot) {
  Pad pad;
  if (app::kGame.on_pad) app::kGame.on_pad(slot, pad);
  return pad;
}

void Rumble(int slot, uint16_t left, uint16_t right) {
  if (app::kGame.on_rumble) app::kGame.on_rumble(slot, left, right);
}

}  // namespace input
