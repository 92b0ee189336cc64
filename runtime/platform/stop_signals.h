// SIGTERM and SIGINT: a request to end the program, recorded for the program
// to act on at its next look. A dialog up at the time is ended at once (with
// its helpers), so the program, waiting for it, looks at once. On Windows,
// where the box belongs to the program itself, a stop while one is up ends
// the program at once with status 1.
#pragma once

namespace platform {

void InstallStopSignals();
// The stop signal received, or 0.
int StopRequested();

}  // namespace platform
