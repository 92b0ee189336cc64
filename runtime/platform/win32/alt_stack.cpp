#include "runtime/platform/alt_stack.h"

#include <windows.h>

namespace platform {

namespace {

// Room kept back at the end of each thread's stack for the handler of a
// stack overflow: the report and the log run there.
constexpr ULONG kReserveForHandler = 64 * 1024;

}  // namespace

void EnsureAltStack() {
  // Windows has no separate signal stack: a thread's overflow is raised
  // while this much of its own stack is still free.
  thread_local bool s_reserved = [] {
    ULONG size = kReserveForHandler;
    return SetThreadStackGuarantee(&size) != 0;
  }();
  (void)s_reserved;
}

}  // namespace platform
