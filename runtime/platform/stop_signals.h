// SIGTERM and SIGINT: a request to end the program. While a dialog is up the
// program ends at once with status 1 (the dialog with it); at any other time
// the request is recorded, and the program ends cleanly at its next look.
#pragma once

namespace platform {

void InstallStopSignals();
// The stop signal received, or 0.
int StopRequested();

}  // namespace platform
