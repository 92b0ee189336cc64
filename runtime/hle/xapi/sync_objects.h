// The system library's event, wait and thread functions, as the game calls
// them, over the kernel's objects.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall CreateEventA(security, manual reset, initially set, name) ->
// handle, 0 on failure.
GUEST_DECLARE(000DF6BA);
// stdcall PulseEvent(event) -> non-zero on success. Releases the threads
// waiting now through WaitForSingleObject; with none waiting the pulse
// is lost.
GUEST_DECLARE(000DF759);
// stdcall WaitForSingleObject(handle, milliseconds; -1 for ever) -> 0 when
// signalled, 0x80 abandoned, 0x102 timed out, -1 on failure.
GUEST_DECLARE(000DF80F);
// stdcall CreateThread(security, stack size, routine, parameter, flags,
// thread id out) -> handle, 0 on failure. Flag 4 creates it suspended.
GUEST_DECLARE(000DFA92);
// stdcall SetThreadPriority(thread, priority) -> non-zero on success.
GUEST_DECLARE(000DF867);
// stdcall GetThreadPriority(thread) -> priority, 0x7FFFFFFF on failure.
GUEST_DECLARE(000DF8B9);
