// Modal messages shown before or without a game window: a real dialog under
// a desktop's display, standard error without one.
#pragma once

#include <optional>

namespace platform {

// True when a dialog can be shown: the video driver in use (or the one that
// would be used) is a desktop's (X11 or Wayland).
bool CanShowDialogs();

// An error dialog; false when none could be shown.
bool ShowErrorDialog(const char* caption, const char* text);
// A warning with Yes and No, No the default; nothing when no dialog could be
// shown.
std::optional<bool> AskDialog(const char* caption, const char* text);

}  // namespace platform
