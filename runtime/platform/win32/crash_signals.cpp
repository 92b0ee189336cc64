#include "runtime/platform/crash_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "runtime/platform/alt_stack.h"

namespace platform {

namespace {

std::atomic<void (*)(const Crash&)> s_report{nullptr};
std::atomic<bool> s_reporting{false};
std::atomic<DWORD> s_reporter{0};

// Another thread's fault during the report: it must not end the process
// before the report is complete.
void WaitWhileReporting(int limit_ms) {
  for (int waited = 0; s_reporting.load() && waited < limit_ms; waited += 10) Sleep(10);
}

// The signal number a fault would have had, for the report's line about a
// fault outside the guest.
int SignalOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
      return SIGFPE;
    case EXCEPTION_BREAKPOINT:
      return 5;  // the breakpoint's signal where there is one
    default:
      return SIGSEGV;
  }
}

// The status of a process the C run-time's abort ends.
constexpr UINT kAbortStatus = 3;

// Only the first crash reports, and then ends the process itself with the
// crash's status: the player has had the program's own box, so no system error
// report or debugger follows it. A crash inside the report, or one on a
// second thread once the report has taken too long, goes on to the
// system's own handling.
void ReportAndEnd(const Crash& crash) {
  auto* report = s_report.load();
  if (report && !s_reporting.exchange(true)) {
    s_reporter = GetCurrentThreadId();
    report(crash);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(crash.status));
  } else if (report && s_reporter.load() != GetCurrentThreadId()) {
    WaitWhileReporting(kCrashReportWaitMs);
  }
}

// The last filter: every exception no handler of the program took. The
// process ends with the exception's code as its status, as Windows' own
// handling would end it.
LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  Crash crash;
  crash.code = record.ExceptionCode;
  crash.signal = SignalOf(record.ExceptionCode);
  crash.at = record.ExceptionAddress;
  crash.system = pointers;
  // An access violation's parameters: 0 read, 1 write, 8 execute; then the
  // address.
  if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
       record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
      record.NumberParameters >= 2) {
    crash.has_address = true;
    crash.write = record.ExceptionInformation[0] == 1;
    crash.address = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
  }
  crash.status = static_cast<int>(record.ExceptionCode);
  ReportAndEnd(crash);
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal) {
  Crash crash;
  crash.signal = signal;
  crash.status = static_cast<int>(kAbortStatus);
  ReportAndEnd(crash);
  // Reached when another crash is being reported, or when this abort came
  // from inside the report: the C library ends the process once the handler
  // returns.
  std::signal(SIGABRT, SIG_DFL);
}

}  // namespace

uint32_t ExceptionCode(int signal) {
  switch (signal) {
    case SIGSEGV:
      return kAccessViolation;
    case SIGILL:
      return 0xC000001D;
    case SIGFPE:
      return 0xC0000094;
    default:
      return 0;
  }
}

void InstallCrashHandler(void (*report)(const Crash& crash)) {
  s_report = report;
  EnsureAltStack();
  SetUnhandledExceptionFilter(&OnUnhandled);
  std::signal(SIGABRT, &OnAbort);
  // No error box from the system over the program's own report.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void AwaitCrashReport(int limit_ms) {
  if (!s_reporting.load() || s_reporter.load() == GetCurrentThreadId()) return;
  WaitWhileReporting(limit_ms);
}

void RaiseBreakpoint() {
  DebugBreak();
}

}  // namespace platform
