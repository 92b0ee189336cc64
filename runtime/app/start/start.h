// The program's start: everything main does, callable by tests with a
// fixture entry routine in place of the game's.
#pragma once

namespace app {

// Runs the program with its arguments. Returns 0 after --help, 2 for a
// wrong command line and 1 for a second copy on the same folders, before
// the log opens; once it is open every end but a crash exits the process
// from inside with a last line "Exit (N)": status 1 when the start failed
// (the user has been told why), 0 after an orderly run.
int Start(int argc, char** argv);

}  // namespace app
