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

// Set when the player chose to start a release other than the supported
// one: a file problem may then be that release's own.
void NoteAnotherReleaseRuns();

}  // namespace app
