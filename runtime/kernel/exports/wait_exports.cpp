// The wait exports: thin layers over the dispatcher's wait.
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

using ObjectList = std::vector<std::shared_ptr<Object>>;

// The alertable flag is a one-byte BOOLEAN in a 32-bit stack slot whose upper bytes may hold
// leftovers, so only the low byte counts: 0x100 means not alertable.
uint32_t WaitOne(std::shared_ptr<Object> object, uint32_t alertable, uint32_t timeout) {
  return Wait({std::move(object)}, false, ReadTimeout(timeout), (alertable & 0xFF) != 0);
}

}  // namespace

KERNEL_EXPORT(233, NtWaitForSingleObject) {
  const Args args(ctx);
  std::shared_ptr<Object> object = FromHandle(args[0]);
  if (!object) return ReturnStdcall(ctx, 3, kStatusInvalidHandle);
  ReturnStdcall(ctx, 3, WaitOne(std::move(object), args[1], args[2]));
}

KERNEL_EXPORT(234, NtWaitForSingleObjectEx) {
  const Args args(ctx);
  std::shared_ptr<Object> object = FromHandle(args[0]);
  if (!object) return ReturnStdcall(ctx, 4, kStatusInvalidHandle);
  // Slot 1, the wait mode, is skipped, so the flag and the timeout sit one slot later than in
  // NtWaitForSingleObject.
  ReturnStdcall(ctx, 4, WaitOne(std::move(object), args[2], args[3]));
}

KERNEL_EXPORT(235, NtWaitForMultipleObjectsEx) {
  const Args args(ctx);
  const uint32_t count = args[0], handles = args[1];
  // Every handle is resolved before the wait begins, so one bad handle fails the call without
  // waiting on the others. The list holds references, which keep the objects alive even if another
  // thread closes a handle meanwhile.
  ObjectList objects;
  for (uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<Object> object = FromHandle(guest::Read32(handles + 4 * i));
    if (!object) return ReturnStdcall(ctx, 6, kStatusInvalidHandle);
    objects.push_back(std::move(object));
  }
  // In the NT interface wait type 0 is WaitAll and 1 is WaitAny, hence the comparison with 0.
  ReturnStdcall(ctx, 6, Wait(objects, args[2] == 0, ReadTimeout(args[5]), args.u8(4) != 0));
}

KERNEL_EXPORT(159, KeWaitForSingleObject) {
  const Args args(ctx);
  // Slots 1 and 2, the wait reason and mode, have no effect here.
  ReturnStdcall(ctx, 5, WaitOne(FromPointer(args[0]), args[3], args[4]));
}

KERNEL_EXPORT(158, KeWaitForMultipleObjects) {
  const Args args(ctx);
  const uint32_t count = args[0], structures = args[1];
  ObjectList objects;
  for (uint32_t i = 0; i < count; ++i)
    objects.push_back(FromPointer(guest::Read32(structures + 4 * i)));
  ReturnStdcall(ctx, 8, Wait(objects, args[2] == 0, ReadTimeout(args[6]), args.u8(5) != 0));
}

KERNEL_EXPORT(230, NtSignalAndWaitForSingleObjectEx) {
  const Args args(ctx);
  std::shared_ptr<Object> signal = FromHandle(args[0]);
  std::shared_ptr<Object> wait = FromHandle(args[1]);
  // Both handles are checked before anything is signalled, so a bad wait handle leaves the first
  // object untouched.
  if (!signal || !wait) return ReturnStdcall(ctx, 5, kStatusInvalidHandle);
  // The mutant and semaphore releases report failure through this variable; the event case leaves
  // it at success.
  uint32_t status = kStatusSuccess;
  switch (signal->kind) {
    case kMutant:
      ReleaseMutant(*signal, status);
      break;
    case kSemaphore:
      ReleaseSemaphore(*signal, 1, status);
      break;
    case kEvent:
      SetEvent(*signal);
      break;
    default:
      status = kStatusObjectTypeMismatch;
      break;
  }
  // A failed signal ends the call here, and the wait is not started.
  if (status != kStatusSuccess) return ReturnStdcall(ctx, 5, status);
  ReturnStdcall(ctx, 5, WaitOne(std::move(wait), args[3], args[4]));
}

}  // namespace kernel
