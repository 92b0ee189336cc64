// Display modes of the game window: full screen with a change of the
// monitor's mode, a borderless window over the monitor, or a framed window
// fitted into the work area. Everything here runs on the main thread.
#pragma once

#include <cstdint>

namespace app {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct Borders {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The outer rectangle (frame included) of a framed window whose inside is
// width x height: centred in `work`, and scaled down as a whole, aspect kept,
// when it does not fit. Never enlarged.
Rect WindowedPlacement(uint32_t width, uint32_t height, Rect work, Borders frame);

// Whether full screen at the configured width x height needs a change of the
// monitor's mode whose current size is desktop_w x desktop_h.
bool NeedsModeChange(uint32_t width, uint32_t height, int desktop_w, int desktop_h);

// Applies the display settings to the game window.
void ApplyNow();
// The main thread's side of ApplyDisplay.
void AnswerApplyRequest();
// The game window gained (true) or lost the focus.
void OnActivate(bool active);
// At the end: gives the monitor back its own mode if the program changed it.
void RestoreDisplay();
// The program has changed the monitor's mode.
bool ModeChanged();

}  // namespace app
