// Handles and object references.
#include "runtime/app/log.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"

#include <atomic>

namespace kernel {

KERNEL_EXPORT(187, NtClose) {
  ReturnStdcall(ctx, 1, CloseHandle(Args(ctx)[0]) ? kStatusSuccess : kStatusInvalidHandle);
}

KERNEL_EXPORT(197, NtDuplicateObject) {
  const Args args(ctx);
  const uint32_t handle = DuplicateHandle(args[0]);
  if (handle == 0) return ReturnStdcall(ctx, 3, kStatusInvalidHandle);
  WriteOut32(args[1], handle);
  if (args[2] & 1) CloseHandle(args[0]);  // DUPLICATE_CLOSE_SOURCE
  ReturnStdcall(ctx, 3, kStatusSuccess);
}

// Guest references are not counted: the host objects live by their handles,
// bindings and waiters alone.
KERNEL_EXPORT(246, ObReferenceObjectByHandle) {
  const Args args(ctx);
  std::shared_ptr<Object> object = FromHandle(args[0]);
  if (!object) return ReturnStdcall(ctx, 3, kStatusInvalidHandle);
  if (object->address == 0) {
    const uint32_t structure = mem::AllocSystem(32, 16);
    if (structure == 0) return ReturnStdcall(ctx, 3, kStatusNoMemory);
    Bind(object, structure, Hold::kWeak);
  }
  WriteOut32(args[2], object->address);
  ReturnStdcall(ctx, 3, kStatusSuccess);
}

KERNEL_EXPORT(247, ObReferenceObjectByName) {
  const Args args(ctx);
  static std::atomic<uint32_t> s_traced{0};
  const std::string name = ReadAnsiString(args[0]);
  if (logx::FirstFew(s_traced, 8))
    logx::Write(logx::kTrace, "ObReferenceObjectByName %s", name.c_str());
  ReturnStdcall(ctx, 5, kStatusObjectNameNotFound);
}

}  // namespace kernel
