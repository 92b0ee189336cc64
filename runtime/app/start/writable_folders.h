// What a run keeps beside the program (the hard disk with the saved games,
// settings.toml, the log) and whether it can: a program folder nobody may
// write to (Program Files, a read-only disc or share) loses them all.
#pragma once

#include <string>

namespace app {

// The message for the player when some of them cannot be written, naming
// the places and what is lost; empty when all of them can. Call once the log
// has been opened; it makes the hard-disk folder when missing.
std::string UnwritableFoldersText(int instance);

}  // namespace app
