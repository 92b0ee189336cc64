// Thread creation, suspension, APCs, priorities and the thread's own end.
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"
#include "runtime/platform/threads.h"

namespace kernel {

namespace {

struct CreateRequest {
  uint32_t handle_out, stack_size, tls_size, id_out, start_routine, start_context;
  bool suspended;
  uint32_t system_routine;
};

// The outputs are written before the thread starts, as the guest may hand
// them to the new thread; a thread the host refuses is undone and its
// outputs cleared.
uint32_t CreateSystemThread(const CreateRequest& r) {
  std::shared_ptr<Thread> thread =
      CreateThread(r.stack_size ? r.stack_size : kMinimumStack, r.tls_size, r.system_routine,
                   r.start_routine, r.start_context, r.suspended);
  if (!thread) return kStatusNoMemory;
  const uint32_t handle = r.handle_out ? NewHandle(thread) : 0;
  WriteOut32(r.handle_out, handle);
  WriteOut32(r.id_out, thread->id);
  if (StartThread(thread)) return kStatusSuccess;
  if (handle) CloseHandle(handle);
  WriteOut32(r.handle_out, 0);
  WriteOut32(r.id_out, 0);
  return kStatusInsufficientResources;
}

std::shared_ptr<Thread> ThreadOfHandle(uint32_t handle) {
  return AsThread(FromHandle(handle));
}
// Only a block the runtime bound to one of its threads names a thread: any
// other structure is left as it is.
std::shared_ptr<Thread> ThreadOfBlock(uint32_t kthread) {
  return AsThread(BoundTo(kthread));
}

uint32_t ResumeReporting(Thread& thread) {
  const int32_t before = thread.suspend_count.load();
  Resume(thread);
  return before < 0 ? 0 : static_cast<uint32_t>(before);
}

}  // namespace

KERNEL_EXPORT(255, PsCreateSystemThreadEx) {
  const Args args(ctx);
  ReturnStdcall(ctx, 10,
                CreateSystemThread(CreateRequest{args[0], args[2], args[3], args[4], args[5],
                                                 args[6], args.u8(7) != 0, args[9]}));
}

KERNEL_EXPORT(254, PsCreateSystemThread) {
  const Args args(ctx);
  ReturnStdcall(ctx, 5,
                CreateSystemThread(
                    CreateRequest{args[0], kMinimumStack, 0, args[1], args[2], args[3], false, 0}));
}

KERNEL_EXPORT(258, PsTerminateSystemThread) {
  ExitThread(Args(ctx)[0]);
}

KERNEL_EXPORT(224, NtResumeThread) {
  const Args args(ctx);
  std::shared_ptr<Thread> thread = ThreadOfHandle(args[0]);
  if (!thread) return ReturnStdcall(ctx, 2, kStatusInvalidHandle);
  WriteOut32(args[1], ResumeReporting(*thread));
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

KERNEL_EXPORT(231, NtSuspendThread) {
  const Args args(ctx);
  std::shared_ptr<Thread> thread = ThreadOfHandle(args[0]);
  if (!thread) return ReturnStdcall(ctx, 2, kStatusInvalidHandle);
  // A thread suspending itself returns from this only once resumed.
  const int32_t previous = Suspend(*thread);
  WriteOut32(args[1], static_cast<uint32_t>(previous));
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

KERNEL_EXPORT(152, KeSuspendThread) {
  std::shared_ptr<Thread> thread = ThreadOfBlock(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, thread ? static_cast<uint32_t>(Suspend(*thread)) : 0);
}

KERNEL_EXPORT(140, KeResumeThread) {
  std::shared_ptr<Thread> thread = ThreadOfBlock(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, thread ? ResumeReporting(*thread) : 0);
}

// No alert is delivered: alerts are not used by the console's libraries here.
KERNEL_EXPORT(92, KeAlertResumeThread) {
  std::shared_ptr<Thread> thread = ThreadOfBlock(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, thread ? ResumeReporting(*thread) : 0);
}

KERNEL_EXPORT(238, NtYieldExecution) {
  SuspendPoint();
  platform::YieldThread();
  ReturnStdcall(ctx, 0, kStatusSuccess);
}

KERNEL_EXPORT(104, KeGetCurrentThread) {
  Thread* self = Current();
  ReturnStdcall(ctx, 0, self ? self->kthread : 0);
}

KERNEL_EXPORT(206, NtQueueApcThread) {
  const Args args(ctx);
  std::shared_ptr<Thread> thread = ThreadOfHandle(args[0]);
  if (!thread) return ReturnStdcall(ctx, 5, kStatusInvalidHandle);
  QueueApc(*thread, args[1], args[2], args[3], args[4]);
  ReturnStdcall(ctx, 5, kStatusSuccess);
}

// The priority is stored and reported back; the host schedules on its own.
namespace {
uint32_t SwapPriority(uint32_t kthread, uint32_t value) {
  std::shared_ptr<Thread> thread = ThreadOfBlock(kthread);
  if (!thread) return 0;
  const int32_t previous = thread->priority;
  thread->priority = static_cast<int32_t>(value);
  return static_cast<uint32_t>(previous);
}
}  // namespace

KERNEL_EXPORT(148, KeSetPriorityThread) {
  const Args args(ctx);
  ReturnStdcall(ctx, 2, SwapPriority(args[0], args[1]));
}

KERNEL_EXPORT(143, KeSetBasePriorityThread) {
  const Args args(ctx);
  ReturnStdcall(ctx, 2, SwapPriority(args[0], args[1]));
}

KERNEL_EXPORT(124, KeQueryBasePriorityThread) {
  std::shared_ptr<Thread> thread = ThreadOfBlock(Args(ctx)[0]);
  ReturnStdcall(ctx, 1, thread ? static_cast<uint32_t>(thread->priority) : 0);
}

}  // namespace kernel
