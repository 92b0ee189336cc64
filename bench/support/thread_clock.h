// The calling thread's own processor time, for figures that must not count
// other threads or waiting.
#pragma once

#include <time.h>

#include <cstdint>

namespace benchsupport {

inline int64_t ThreadCpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace benchsupport
