// A stop signal (SIGTERM, SIGINT) as the log records it.
#pragma once

namespace app {

// True once a stop signal has come; the first call that sees it logs
// "Stopped by signal N".
bool Stopped();

// Ends the program after a stop signal that came before the game ran or
// while a message was up: the log line above, "Exit (1)", status 1.
[[noreturn]] void EndStopped();

}  // namespace app
