// The kernel's data exports: blocks of guest memory in the first megabyte of
// physical memory whose addresses the executable's import table receives.
#pragma once

#include <cstdint>

namespace kernel {

// Guest address of KeTickCount, cached by InitKernelData.
extern uint32_t g_tick_count_va;

// Fills the data exports and starts the 1 ms clock thread that keeps the
// tick count, interrupt time and system time current. Once per boot, before
// the first guest thread starts. False (after an error line) when the host
// refuses the clock thread: the title cannot run without its clock.
bool InitKernelData();

// The 1 ms clock thread (started by InitKernelData); false, after an error
// line, when the host refuses it.
bool StartClockThread();

// 100 ns units since the first call (the interrupt-time origin).
int64_t InterruptTime();

}  // namespace kernel
