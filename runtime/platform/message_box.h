// Modal messages shown before or without a game window: a real dialog under
// a desktop's display, standard error without one.
//
// Each dialog runs in a child process of its own (the program itself, started
// with kDialogSwitch), in a process group of its own. The program waits for
// it, and a stop signal can end the dialog together with whatever helper
// shows it (on Wayland SDL runs zenity; on X it draws the box itself); a
// crash can show one without touching the state of the process that
// crashed.
#pragma once

#include <optional>

namespace platform {

// The first argument that starts the program as a dialog's process.
inline constexpr char kDialogSwitch[] = "--show-dialog";

// True when a dialog can be shown: the video driver in use (or the one that
// would be used) is a desktop's (X11 or Wayland).
bool CanShowDialogs();

// True where what the program prints to standard output and error reaches
// nobody a player sees: on Windows, a windowed program started from Explorer
// or a shortcut has neither.
#ifdef _WIN32
inline constexpr bool kPrintedTextUnseen = true;
#else
inline constexpr bool kPrintedTextUnseen = false;
#endif

// An error dialog; false when none could be shown.
bool ShowErrorDialog(const char* caption, const char* text);
// The same with the information icon.
bool ShowInfoDialog(const char* caption, const char* text);
// A warning with Yes and No, No the default; nothing when no dialog could be
// shown.
std::optional<bool> AskDialog(const char* caption, const char* text);

// The dialog's process: argv is {program, kDialogSwitch, "error", "info" or
// "question", caption, text}. Returns its exit status.
int DialogMain(int argc, char** argv);

// Ends the dialog shown now, with its helpers, if there is one; true when
// there was. Safe in a signal handler.
bool EndOpenDialog();

}  // namespace platform
