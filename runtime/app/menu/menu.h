// The settings menu's open state, as the per-title hooks and the window loop
// see it.
#pragma once

namespace cfgmenu {

void Toggle();
bool Open();
void Close();
// True while the game must get no input: the menu is open, or the game
// window has lost the focus.
bool Blocked();
// Called by the window loop on focus changes of the game window.
void SetForeground(bool foreground);
// True once after each opening: the menu reads the desktop size again.
bool TakeDeskCapture();
// Draws the menu while it is open (inside the renderer's UI frame).
void Draw(double fps);

}  // namespace cfgmenu
