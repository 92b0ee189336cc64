/*
 * Records the calling thread's return addresses with the C library's backtrace.
 */
#include "runtime/platform/host_stack.h"

#include <execinfo.h>

namespace platform {

int CaptureHostStack(void** frames, int most) {
  return ::backtrace(frames, most);
}

}  // namespace platform
