// Messages the user must see before or without a game window: a message box
// under a real display, the log and standard error always.
#pragma once

namespace app {

// An error box captioned with the short title.
void ShowError(const char* text);
// A yes/no question; true for yes.
bool AskYesNo(const char* text);
// True when TARNWICK_MESSAGE_ANSWER answers every message unseen.
bool MessagesAnswered();

}  // namespace app
