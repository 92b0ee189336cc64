#include <cstdlib>

#include "runtime/app/log.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/support.h"
#include "runtime/platform/crash_signals.h"

void x86_trap(X86Context& ctx, uint32_t address, const char* reason) {
  logx::EnterCrashMode();
  logx::Write(logx::kError, "guest trap at %08X: %s", address, reason);
  kernel::LogGuestStack(ctx, 64);
  logx::Flush();
  // Without a debugger the breakpoint reaches the crash handler.
  platform::RaiseBreakpoint();
  std::abort();
}
