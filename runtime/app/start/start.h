// The program's start: everything main does, callable by tests with a
// fixture entry routine in place of the game's.
#pragma once

namespace app {

// Runs the program with its arguments. Returns 1 when start-up fails (the
// user has been told); an orderly end exits the process from inside.
int Start(int argc, char** argv);

}  // namespace app
