#include "runtime/platform/crash_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>

#include <atomic>

#include "runtime/platform/alt_stack.h"

namespace platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
// Bit 1 of a page fault's error code: the access was a write.
constexpr long long kPageFaultWrite = 2;

std::atomic<void (*)(const Crash&)> s_report{nullptr};
std::atomic<bool> s_reporting{false};
std::atomic<pthread_t> s_reporter{};

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0) {
  }
}

// Another thread's fault during the report: it must not end the process
// before the report is complete.
void WaitWhileReporting(int limit_ms) {
  for (int waited = 0; s_reporting.load() && waited < limit_ms; waited += 10) SleepMs(10);
}

void Restore(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
}

void OnSignal(int signal, siginfo_t* info, void* raw) {
  Crash crash;
  crash.signal = signal;
  crash.code = ExceptionCode(signal);
  crash.status = 128 + signal;
  const auto* uc = static_cast<const ucontext_t*>(raw);
#if defined(__x86_64__)
  if (uc) crash.at = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
  if ((signal == SIGSEGV || signal == SIGBUS) && info && info->si_code > 0) {
    crash.has_address = true;
    crash.address = info->si_addr;
    crash.write = uc && (uc->uc_mcontext.gregs[REG_ERR] & kPageFaultWrite) != 0;
  }
#endif
  // Only the first fatal signal reports; a fault inside the report, or on a
  // second thread meanwhile, goes straight to the default action.
  auto* report = s_report.load();
  if (report && !s_reporting.exchange(true)) {
    s_reporter = ::pthread_self();
    report(crash);
  } else if (report && !::pthread_equal(s_reporter.load(), ::pthread_self())) {
    WaitWhileReporting(kCrashReportWaitMs);
  }
  Restore(signal);
  // A fault returns to the instruction and faults again without the
  // handler; a raised signal is re-sent, pending until this handler returns.
  if (signal == SIGABRT || signal == SIGTRAP || !info || info->si_code <= 0) ::raise(signal);
}

}  // namespace

uint32_t ExceptionCode(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return kAccessViolation;
    case SIGILL:
      return 0xC000001D;
    case SIGFPE:
      return 0xC0000094;
    case SIGTRAP:
      return kBreakpoint;
    default:
      return 0;
  }
}

void InstallCrashHandler(void (*report)(const Crash& crash)) {
  s_report = report;
  EnsureAltStack();
  struct sigaction sa {};
  sa.sa_sigaction = &OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

void AwaitCrashReport(int limit_ms) {
  if (!s_reporting.load() || ::pthread_equal(s_reporter.load(), ::pthread_self())) return;
  WaitWhileReporting(limit_ms);
}

void RaiseBreakpoint() {
  ::raise(SIGTRAP);
}

}  // namespace platform
