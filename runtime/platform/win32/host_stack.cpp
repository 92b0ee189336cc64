#include "runtime/platform/host_stack.h"

#include <windows.h>

namespace platform {

int CaptureHostStack(void** frames, int most) {
  // The system walks the stack by the functions' unwind tables.
  return RtlCaptureStackBackTrace(0, static_cast<DWORD>(most), frames, nullptr);
}

}  // namespace platform
