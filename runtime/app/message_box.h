// Messages the user must see before or without a game window: a message box
// under a real display, the log and standard error always.
#pragma once

#include <string>

namespace app {

// An error box captioned with the short title.
void ShowError(const char* text);
// A yes/no question; true for yes.
bool AskYesNo(const char* text);
// Text the program printed for its command line (the usage, --help), also
// shown in a box (an error box when `error`) where printed text reaches
// nobody: a windowed program on Windows, started from Explorer or a
// shortcut. Not logged: the log is not open yet.
void ShowPrinted(const std::string& text, bool error);
// True when TARNWICK_MESSAGE_ANSWER answers every message unseen.
bool MessagesAnswered();

}  // namespace app
