// The game cannot go on without one of its files: a file of its disc that is
// damaged, or one it cannot read at all. The player is told which, instead
// of being left before a screen that never changes.
#pragma once

#include <string>

namespace app {

// Logs the file and its problem, shows them in an error box and ends the
// program with status 1. `problem` completes the sentence "its file "NAME"
// ...", such as "is damaged (the bank table runs past its bytes)".
[[noreturn]] void StopForGameFile(const std::string& file, const std::string& problem);

// The text of that box.
std::string GameFileStopText(const std::string& file, const std::string& problem);

// A file problem the game has met but acts on only later (its disc-error
// screen comes at its next loader step), while the code that asked goes on
// with no file. Noted until the game clears it: a fault of the game in
// between is put down to that file.
void NoteGameFileProblem(const std::string& file, const std::string& problem);
void ClearGameFileProblem();
// For the crash report, on the faulting thread: when a problem is noted,
// logs it, shows its box with `more` after it, logs "Exit (1)" and ends the
// program with status 1; otherwise returns.
void StopForNotedGameFile(const char* more);

// Set when the player chose to start a release other than the supported
// one: a file problem may then be that release's own.
void NoteAnotherReleaseRuns();

}  // namespace app
