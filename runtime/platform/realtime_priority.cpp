/*
 * Requests the highest SCHED_FIFO priority for the calling thread and ignores a refusal.
 */
#include "runtime/platform/realtime_priority.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

void TryRealTimePriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace platform
