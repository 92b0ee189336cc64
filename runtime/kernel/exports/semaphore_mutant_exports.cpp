// Semaphores and mutants: handle-based (Nt*) and caller-allocated (Ke*).
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/exports/named_create.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"

namespace kernel {

KERNEL_EXPORT(192, NtCreateMutant) {
  const Args args(ctx);
  const bool owned = args.u8(2) != 0;
  const uint32_t status = CreateNamed(args[0], args[1], [&]() -> std::shared_ptr<Object> {
    auto mutant = std::make_shared<Object>(kMutant);
    mutant->state = owned ? 0 : 1;
    if (!AttachStructure(mutant, 32, 2, 8)) return nullptr;
    if (owned) {
      std::lock_guard<std::mutex> lock(DispatchLock());
      TakeMutant(mutant);
    }
    return mutant;
  });
  ReturnStdcall(ctx, 3, status);
}

KERNEL_EXPORT(193, NtCreateSemaphore) {
  const Args args(ctx);
  const int32_t initial = args.i32(2), maximum = args.i32(3);
  if (maximum < initial || initial < 0 || maximum <= 0)
    return ReturnStdcall(ctx, 4, kStatusInvalidParameter);
  const uint32_t status = CreateNamed(args[0], args[1], [&]() -> std::shared_ptr<Object> {
    auto semaphore = std::make_shared<Object>(kSemaphore);
    semaphore->state = initial;
    semaphore->limit = maximum;
    if (!AttachStructure(semaphore, 20, 5, 5)) return nullptr;
    return semaphore;
  });
  ReturnStdcall(ctx, 4, status);
}

KERNEL_EXPORT(221, NtReleaseMutant) {
  const Args args(ctx);
  std::shared_ptr<Object> mutant = FromHandle(args[0]);
  if (!mutant) return ReturnStdcall(ctx, 2, kStatusInvalidHandle);
  uint32_t status = kStatusSuccess;
  const int32_t previous = ReleaseMutant(*mutant, status);
  WriteOut32(args[1], static_cast<uint32_t>(previous));
  ReturnStdcall(ctx, 2, status);
}

KERNEL_EXPORT(222, NtReleaseSemaphore) {
  const Args args(ctx);
  std::shared_ptr<Object> semaphore = FromHandle(args[0]);
  if (!semaphore) return ReturnStdcall(ctx, 3, kStatusInvalidHandle);
  if (semaphore->kind != kSemaphore) return ReturnStdcall(ctx, 3, kStatusObjectTypeMismatch);
  uint32_t status = kStatusSuccess;
  const int32_t previous = ReleaseSemaphore(*semaphore, args.i32(1), status);
  if (status == kStatusSuccess) WriteOut32(args[2], static_cast<uint32_t>(previous));
  ReturnStdcall(ctx, 3, status);
}

KERNEL_EXPORT(112, KeInitializeSemaphore) {
  const Args args(ctx);
  const uint32_t semaphore = args[0];
  guest::Fill(semaphore, 0, 20);
  guest::Write8(semaphore + 0, 5);
  guest::Write8(semaphore + 2, 5);
  guest::Write32(semaphore + 4, args[1]);
  guest::Write32(semaphore + 8, semaphore + 8);
  guest::Write32(semaphore + 12, semaphore + 8);
  guest::Write32(semaphore + 16, args[2]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(110, KeInitializeMutant) {
  const Args args(ctx);
  const uint32_t mutant = args[0];
  const bool owned = args.u8(1) != 0;
  guest::Fill(mutant, 0, 32);
  guest::Write8(mutant + 0, 2);
  guest::Write8(mutant + 2, 8);
  guest::Write32(mutant + 4, owned ? 0 : 1);
  guest::Write32(mutant + 8, mutant + 8);
  guest::Write32(mutant + 12, mutant + 8);
  // Ownership must exist before anyone waits, so the host mutant is made now.
  if (owned) {
    std::shared_ptr<Object> object = FromPointer(mutant);
    std::lock_guard<std::mutex> lock(DispatchLock());
    TakeMutant(object);
  }
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(132, KeReleaseSemaphore) {
  const Args args(ctx);
  std::shared_ptr<Object> semaphore = FromPointerOfKind(args[0], kSemaphore);
  if (!semaphore) return ReturnStdcall(ctx, 4, 0);
  uint32_t status = kStatusSuccess;
  const int32_t previous = ReleaseSemaphore(*semaphore, args.i32(2), status);
  static std::atomic<uint32_t> s_refusals{0};
  if (status == kStatusSemaphoreLimitExceeded && logx::FirstFew(s_refusals, 8))
    logx::Write(logx::kTrace, "KeReleaseSemaphore %08X over its limit", args[0]);
  ReturnStdcall(ctx, 4, static_cast<uint32_t>(previous));
}

KERNEL_EXPORT(131, KeReleaseMutant) {
  std::shared_ptr<Object> mutant = FromPointerOfKind(Args(ctx)[0], kMutant);
  if (!mutant) return ReturnStdcall(ctx, 4, 0);
  uint32_t status = kStatusSuccess;
  ReturnStdcall(ctx, 4, static_cast<uint32_t>(ReleaseMutant(*mutant, status)));
}

}  // namespace kernel
