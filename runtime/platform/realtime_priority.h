// Best-effort real-time scheduling for threads that must keep a device fed.
#pragma once

namespace platform {

// Asks the host to schedule the calling thread first-in-first-out ahead of
// ordinary threads. Unprivileged processes are usually refused; the thread
// then simply keeps its ordinary priority.
void TryRealTimePriority();

}  // namespace platform
