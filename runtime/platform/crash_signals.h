// Fatal signals: one handler for every signal that ends the process by a
// fault or an abort, run on an alternate stack so that a thread whose own
// stack overflowed can still report.
#pragma once

#include <cstdint>

namespace platform {

// What the handler knows about one fatal signal, in the console's terms.
struct Crash {
  int signal = 0;
  uint32_t code = 0;              // the exception code the signal stands for
  const void* at = nullptr;       // the faulting instruction; null when unknown
  const void* address = nullptr;  // the data address of a memory fault
  bool has_address = false;       // a memory fault: address and write are valid
  bool write = false;
};

// Installs `report` for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and SIGABRT
// (each with an alternate stack for the calling thread). After `report`
// returns the signal's default action ends the process.
void InstallCrashHandler(void (*report)(const Crash& crash));

// The exception code of a signal: SEGV and BUS C0000005, ILL C000001D, FPE
// C0000094, TRAP 80000003, anything else 0.
uint32_t ExceptionCode(int signal);

}  // namespace platform
