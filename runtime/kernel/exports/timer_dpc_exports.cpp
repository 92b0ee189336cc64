// Timers, DPCs and the interrupt exports. Interrupts are never delivered:
// the host replacements of the libraries that connect them need none.
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/dpc/dpc.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/exports/named_create.h"
#include "runtime/kernel/memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

// The console's KTIMER: +32 the DPC, +36 the period, as KeSetTimerEx leaves them.
constexpr uint32_t kTimerSize = 40;
constexpr uint32_t kTimerDpc = 32;
constexpr uint32_t kTimerPeriod = 36;
constexpr uint32_t kDpcSize = 28;
constexpr uint16_t kDpcType = 19;

// Lays out an unarmed timer in guest memory. The byte at +0 is the object type, 8 for a type of 0
// and 9 for 1; the byte at +2 is the size in 32-bit words, 10 for 40 bytes. The fill must come
// first, as it would wipe the fields set after it.
void InitializeTimer(uint32_t timer, uint32_t type) {
  guest::Fill(timer, 0, kTimerSize);
  guest::Write8(timer + 0, static_cast<uint8_t>(8 + type));
  guest::Write8(timer + 2, 10);
  // Both links of the list head at +8 point to the head itself, which is how an empty doubly
  // linked list looks; zeros would not be a valid list.
  guest::Write32(timer + 8, timer + 8);
  guest::Write32(timer + 12, timer + 8);
}

// Cancels, then arms; whether the timer was armed before.
uint32_t Rearm(const std::shared_ptr<Object>& timer, int64_t due, int32_t period, uint32_t dpc,
               std::shared_ptr<Thread> thread, uint32_t apc_routine, uint32_t apc_context) {
  const bool was_armed = CancelTimer(*timer);
  SetTimer(timer, due, period, dpc, std::move(thread), apc_routine, apc_context);
  return was_armed ? 1 : 0;
}

// Takes the dispatch lock itself, so a caller must not already hold it: std::mutex is not
// recursive. The answer is a snapshot and can be out of date once the lock is released.
uint8_t Signalled(const Object& timer) {
  std::lock_guard<std::mutex> lock(DispatchLock());
  return timer.state > 0 ? 1 : 0;
}

}  // namespace

KERNEL_EXPORT(113, KeInitializeTimerEx) {
  const Args args(ctx);
  InitializeTimer(args[0], args.u8(1));
  ReturnStdcall(ctx, 2, 0);
}

KERNEL_EXPORT(150, KeSetTimerEx) {
  const Args args(ctx);
  // The 64-bit due time fills argument slots 1 and 2, which puts the period in slot 3 and the DPC
  // in slot 4.
  const uint32_t address = args[0], dpc = args[4];
  const int32_t period = args.i32(3);
  std::shared_ptr<Object> timer = FromPointerOfKind(address, kTimer);
  if (!timer) return ReturnStdcall(ctx, 5, 0);
  // Cancelling first means the DPC and period fields are rewritten while the timer is disarmed,
  // and they are in place before SetTimer arms it again. Only this cancel can tell whether the
  // timer was armed before the call.
  const bool was_armed = CancelTimer(*timer);
  guest::Write32(address + kTimerDpc, dpc);
  guest::Write32(address + kTimerPeriod, static_cast<uint32_t>(period));
  SetTimer(timer, static_cast<int64_t>(args.u64(1)), period, dpc, nullptr, 0, 0);
  ReturnStdcall(ctx, 5, was_armed ? 1 : 0);
}

KERNEL_EXPORT(149, KeSetTimer) {
  const Args args(ctx);
  std::shared_ptr<Object> timer = FromPointerOfKind(args[0], kTimer);
  if (!timer) return ReturnStdcall(ctx, 4, 0);
  // Same due-time slots as KeSetTimerEx, but with no period argument: the DPC moves up to slot 3
  // and a period of 0 is passed.
  ReturnStdcall(ctx, 4, Rearm(timer, static_cast<int64_t>(args.u64(1)), 0, args[3], nullptr, 0, 0));
}

KERNEL_EXPORT(97, KeCancelTimer) {
  std::shared_ptr<Object> timer = FromPointerOfKind(Args(ctx)[0], kTimer);
  ReturnStdcall(ctx, 1, timer && CancelTimer(*timer) ? 1 : 0);
}

KERNEL_EXPORT(194, NtCreateTimer) {
  const Args args(ctx);
  const uint32_t type = args[2];
  const uint32_t status = CreateNamed(args[0], args[1], [&]() -> std::shared_ptr<Object> {
    auto timer = std::make_shared<Object>(kTimer);
    // Type 0 is a notification timer, which stays signalled until it is reset; hence manual_reset.
    timer->manual_reset = type == 0;
    const uint32_t structure = mem::AllocSystem(kTimerSize, 16);
    // Leaves before anything is written, so a failed allocation never has address 0 initialised as
    // a timer.
    if (structure == 0) return nullptr;
    InitializeTimer(structure, type & 1);
    Bind(timer, structure, Hold::kWeak);
    return timer;
  });
  ReturnStdcall(ctx, 3, status);
}

KERNEL_EXPORT(229, NtSetTimerEx) {
  const Args args(ctx);
  std::shared_ptr<Object> timer = FromHandle(args[0]);
  if (!timer) return ReturnStdcall(ctx, 8, kStatusInvalidHandle);
  if (timer->kind != kTimer) return ReturnStdcall(ctx, 8, kStatusObjectTypeMismatch);
  // Read before Rearm, so the guest gets the signal state from before this call. This is not the
  // same as whether the timer was armed, which the Ke exports return.
  WriteOut8(args[7], Signalled(*timer));
  const uint32_t apc_routine = args[2];
  // Only a call with an APC routine names a thread, the calling one. Otherwise the thread is null
  // and the context in slot 4 is replaced by 0.
  std::shared_ptr<Thread> thread = apc_routine ? CurrentRef() : nullptr;
  Rearm(timer, static_cast<int64_t>(guest::Read64(args[1])), args.i32(6), 0, std::move(thread),
        apc_routine, apc_routine ? args[4] : 0);
  ReturnStdcall(ctx, 8, kStatusSuccess);
}

KERNEL_EXPORT(185, NtCancelTimer) {
  const Args args(ctx);
  std::shared_ptr<Object> timer = FromHandle(args[0]);
  if (!timer) return ReturnStdcall(ctx, 2, kStatusInvalidHandle);
  // Must precede the cancel for the same reason as in NtSetTimerEx; what CancelTimer returns is
  // not reported here.
  WriteOut8(args[1], Signalled(*timer));
  CancelTimer(*timer);
  ReturnStdcall(ctx, 2, kStatusSuccess);
}

KERNEL_EXPORT(107, KeInitializeDpc) {
  const Args args(ctx);
  const uint32_t dpc = args[0];
  guest::Fill(dpc, 0, kDpcSize);
  guest::Write16(dpc + 0, kDpcType);
  guest::Write32(dpc + kDpcRoutine, args[1]);
  guest::Write32(dpc + kDpcContext, args[2]);
  ReturnStdcall(ctx, 3, 0);
}

KERNEL_EXPORT(119, KeInsertQueueDpc) {
  const Args args(ctx);
  ReturnStdcall(ctx, 3, InsertQueueDpc(args[0], args[1], args[2]) ? 1 : 0);
}

// A DPC already in the queue still runs.
KERNEL_EXPORT(137, KeRemoveQueueDpc) {
  const uint32_t dpc = Args(ctx)[0];
  // Reads and clears the inserted flag in one atomic step, so of two racing removals only one can
  // see it set.
  ReturnStdcall(ctx, 1, __atomic_exchange_n(guest::Host(dpc + kDpcInserted), 0, __ATOMIC_SEQ_CST));
}

KERNEL_EXPORT(44, HalGetInterruptVector) {
  const Args args(ctx);
  WriteOut8(args[1], args.u8(0));
  // With a first argument of 5, the byte written is 5 and the returned vector is 0x35.
  ReturnStdcall(ctx, 2, args[0] + 0x30);
}

KERNEL_EXPORT(153, KeSynchronizeExecution) {
  const Args args(ctx);
  const uint32_t context = args[2];
  // The routine runs directly on the calling thread, and no lock is taken around it because no
  // interrupt is ever delivered. Its result is a one-byte BOOLEAN, so the upper bits of the
  // returned register are masked off.
  const uint32_t result = CallGuest(ctx, args[1], &context, 1);
  ReturnStdcall(ctx, 3, result & 0xFF);
}

}  // namespace kernel
