// Fatal signals: one handler for every signal that ends the process by a
// fault or an abort, run on an alternate stack so that a thread whose own
// stack overflowed can still report.
#pragma once

#include <cstdint>

namespace platform {

// Exception codes the report tells apart.
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kBreakpoint = 0x80000003;

// What the handler knows about one fatal signal, in the console's terms.
struct Crash {
  int signal = 0;
  uint32_t code = 0;              // the exception code the signal stands for; 0 for an abort
  const void* at = nullptr;       // the faulting instruction; null when unknown
  const void* address = nullptr;  // the data address of a memory fault
  bool has_address = false;       // a memory fault: address and write are valid
  bool write = false;
  // The status the process ends with once the report returns, as the
  // player's shell shows it: on Linux, where it dies of the signal, 128 and
  // the signal; on Windows the exception code (3 for an abort).
  int status = 0;
  // The system's own record of the fault, for a crash dump: Windows'
  // EXCEPTION_POINTERS; null for an abort and on Linux.
  const void* system = nullptr;
};

// Installs `report` for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and SIGABRT
// (each with an alternate stack for the calling thread). After `report`
// returns the signal's default action ends the process. Only the first
// crash reports: a fault inside the report goes straight to the default
// action, and one on another thread meanwhile waits for the report first.
// On Windows it is the process's last exception filter (every fault no one
// handles) and the abort signal's handler; once `report` returns the
// process ends at once with the exception code as its status (3 for an
// abort), with no system error dialog or debugger after the program's own
// report.
void InstallCrashHandler(void (*report)(const Crash& crash));

// For every orderly end of the process (the window closed, the game's own
// exit, a relaunch): while a crash report is being written on another
// thread, waits for it, since the report ends the process itself once it is
// complete; returns at once when none is, and after `limit_ms` at most.
inline constexpr int kCrashReportWaitMs = 120000;
void AwaitCrashReport(int limit_ms = kCrashReportWaitMs);

// Stops the program at a breakpoint: the crash handler reports it with
// kBreakpoint (a debugger, when one is attached, stops there instead).
void RaiseBreakpoint();

// The exception code of a signal: SEGV and BUS C0000005, ILL C000001D, FPE
// C0000094, TRAP 80000003, anything else 0.
uint32_t ExceptionCode(int signal);

}  // namespace platform
