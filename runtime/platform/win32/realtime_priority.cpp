#include "runtime/platform/realtime_priority.h"

#include <windows.h>

namespace platform {

void TryRealTimePriority() {
  // The highest priority of the process's class: ahead of ordinary threads
  // without asking for the real-time class, which needs privileges.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

}  // namespace platform
