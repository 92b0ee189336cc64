// Deferred procedure calls and kernel timers. DPC routines run one at a
// time, in queue order, on the "dpc" thread (which carries a guest context);
// timers expire on a timer thread of their own, which never runs guest code:
// it signals, queues DPCs and queues APCs. Both threads start on first need.
//
// Lock order: the timer lock before the dispatch lock or the DPC lock; the
// DPC lock and the dispatch lock are never held together.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/cpu/context.h"
#include "runtime/kernel/objects/object.h"
#include "runtime/kernel/threads/thread.h"

namespace kernel {

// The console's KDPC, the fields used.
constexpr uint32_t kDpcInserted = 2;  // byte, 1 while queued
constexpr uint32_t kDpcRoutine = 12;
constexpr uint32_t kDpcContext = 16;
constexpr uint32_t kDpcArgument1 = 20;
constexpr uint32_t kDpcArgument2 = 24;

// Queues the DPC (storing the two arguments in it) whatever its inserted byte.
void QueueDpc(uint32_t dpc, uint32_t argument1, uint32_t argument2);
// Claims the DPC by setting its inserted byte in one atomic step, then queues
// it; false when it was already queued.
bool InsertQueueDpc(uint32_t dpc, uint32_t argument1, uint32_t argument2);
[[noreturn]] void RunDpcs(X86Context& ctx);

// Arms (or re-arms) a timer: due_time is a console time value, period in
// milliseconds (0 for one shot). On expiry the timer is signalled, the DPC
// (when not 0) queued and the APC (when the thread still exists and the
// routine is not 0) queued, both with the system time as arguments.
void SetTimer(std::shared_ptr<Object> timer, int64_t due_time, int32_t period, uint32_t dpc,
              std::shared_ptr<Thread> thread, uint32_t apc_routine, uint32_t apc_context);
// Whether the timer was armed; its signal state is left alone.
bool CancelTimer(Object& timer);
[[noreturn]] void TimerLoop();

}  // namespace kernel
