// A fatal fault as the guest sees it: whether the faulting access fell in the
// guest window and at which guest address, and which guest routine the
// faulting thread was running. The crash report writes these lines; every
// function here is fit for a fatal-signal handler.
#pragma once

#include <cstddef>

namespace cpu {

// True when `host` lies in the 4 GB guest window at kernel::g_base.
bool InGuestWindow(const void* host);

// "  read 100000000, guest 00000000": the access, the host address and that
// address less the guest base (the guest address when it is in the window).
void DescribeGuestAccess(const void* host, bool write, char* out, size_t size);

// "  routine sub_000DCE50, called from sub_00079790, sub_0001A000": the
// guest routines whose host frames are on the calling thread's stack,
// innermost first. `at` is the faulting instruction, or null. A guest call
// nests a host call, so these frames are the guest call chain itself.
// "  routine unknown" when no guest routine is on the stack.
void DescribeGuestRoutines(const void* at, char* out, size_t size);

}  // namespace cpu
