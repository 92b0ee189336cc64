// CreateThread, SetThreadPriority and GetThreadPriority over
// PsCreateSystemThreadEx and the kernel's base priority of a thread.
#include "runtime/hle/xapi/kernel_call.h"
#include "runtime/hle/xapi/last_error.h"
#include "runtime/hle/xapi/sync_objects.h"

namespace {

constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kPriorityError = 0x7FFFFFFF;

uint32_t CreateThread(X86Context& ctx, uint32_t stack_size, uint32_t routine, uint32_t parameter,
                      uint32_t flags, uint32_t id_out) {
  xapi::StackRecords records(ctx, 4);
  const uint32_t handle_out = records.at(0);
  // The routine and its parameter travel in the sixth and seventh places, and the last argument
  // stays 0. Only the suspend bit of the flags counts: 4 or 5 gives 1, 1 gives 0.
  const uint32_t status = xapi::CallKernel(ctx, xapi::ordinal::kPsCreateSystemThreadEx,
                                           {handle_out, 0, stack_size, 0, id_out, routine,
                                            parameter, (flags & kCreateSuspended) ? 1u : 0u, 0, 0});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return 0;
  }
  return guest::Read32(handle_out);
}

// The kernel's thread block behind a handle, 0 when the handle names none.
uint32_t ThreadBlock(X86Context& ctx, uint32_t handle) {
  xapi::StackRecords records(ctx, 4);
  const uint32_t status =
      xapi::CallKernel(ctx, xapi::ordinal::kObReferenceObjectByHandle, {handle, 0, records.at(0)});
  if (!xapi::Succeeded(status)) {
    xapi::SetLastErrorFromStatus(ctx, status);
    return 0;
  }
  return guest::Read32(records.at(0));
}

}  // namespace

GUEST_FUNCTION(000DFA92) {
  // Argument 0, the security record, is not passed on, but the return still pops all six
  // arguments, 24 bytes.
  const uint32_t handle = CreateThread(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                                       guest::Arg(ctx, 3), guest::Arg(ctx, 4), guest::Arg(ctx, 5));
  ctx.eax = handle;
  guest::Return(ctx, 24);
}

GUEST_FUNCTION(000DF867) {
  const uint32_t priority = guest::Arg(ctx, 1);
  const uint32_t block = ThreadBlock(ctx, guest::Arg(ctx, 0));
  // The kernel's priority exports take the thread block, not the handle. The result rests on the
  // handle alone: what the kernel answers to the new priority is not looked at.
  if (block) xapi::CallKernel(ctx, xapi::ordinal::kKeSetBasePriorityThread, {block, priority});
  ctx.eax = block ? 1 : 0;
  guest::Return(ctx, 8);
}

GUEST_FUNCTION(000DF8B9) {
  const uint32_t block = ThreadBlock(ctx, guest::Arg(ctx, 0));
  // Failure has its own large value because 0 and negative numbers can be real priorities;
  // ThreadBlock has by then set the last error.
  const uint32_t priority =
      block ? xapi::CallKernel(ctx, xapi::ordinal::kKeQueryBasePriorityThread, {block})
            : kPriorityError;
  ctx.eax = priority;
  guest::Return(ctx, 4);
}
