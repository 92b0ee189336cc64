// Events: handle-based (Nt*) and caller-allocated structures (Ke*).
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/exports/export_helpers.h"
#include "runtime/kernel/exports/named_create.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"

namespace kernel {

namespace {

// A handle-based event operation returning the previous state through an
// optional output.
void WithEvent(X86Context& ctx, uint32_t slots, int32_t (*operation)(Object&), bool report) {
  const Args args(ctx);
  std::shared_ptr<Object> event = FromHandle(args[0]);
  if (!event) return ReturnStdcall(ctx, slots, kStatusInvalidHandle);
  const int32_t previous = operation(*event);
  if (report) WriteOut32(args[1], static_cast<uint32_t>(previous));
  ReturnStdcall(ctx, slots, kStatusSuccess);
}

}  // namespace

KERNEL_EXPORT(189, NtCreateEvent) {
  const Args args(ctx);
  const uint32_t type = args[2];
  const bool signalled = args[3] != 0;
  const uint32_t status = CreateNamed(args[0], args[1], [&]() -> std::shared_ptr<Object> {
    auto event = std::make_shared<Object>(kEvent);
    event->manual_reset = type == 0;
    event->state = signalled ? 1 : 0;
    if (!AttachStructure(event, 16, static_cast<uint8_t>(type), 4)) return nullptr;
    return event;
  });
  ReturnStdcall(ctx, 4, status);
}

KERNEL_EXPORT(225, NtSetEvent) {
  WithEvent(ctx, 2, &SetEvent, true);
}
KERNEL_EXPORT(186, NtClearEvent) {
  WithEvent(ctx, 1, &ResetEvent, false);
}
KERNEL_EXPORT(205, NtPulseEvent) {
  WithEvent(ctx, 2, &PulseEvent, true);
}

KERNEL_EXPORT(108, KeInitializeEvent) {
  const Args args(ctx);
  const uint32_t event = args[0];
  guest::Fill(event, 0, 16);
  guest::Write8(event + 0, args.u8(1));
  guest::Write8(event + 2, 4);
  guest::Write32(event + 4, args.u8(2));
  guest::Write32(event + 8, event + 8);
  guest::Write32(event + 12, event + 8);
  ReturnStdcall(ctx, 3, 0);
}

// The Ke* forms expect an initialised event; a null structure, or one of
// another kind, changes nothing.
uint32_t OnStructure(uint32_t address, int32_t (*operation)(Object&)) {
  std::shared_ptr<Object> event = FromPointerOfKind(address, kEvent);
  return event ? static_cast<uint32_t>(operation(*event)) : 0;
}

KERNEL_EXPORT(145, KeSetEvent) {
  ReturnStdcall(ctx, 3, OnStructure(Args(ctx)[0], &SetEvent));
}
KERNEL_EXPORT(138, KeResetEvent) {
  ReturnStdcall(ctx, 1, OnStructure(Args(ctx)[0], &ResetEvent));
}
KERNEL_EXPORT(123, KePulseEvent) {
  ReturnStdcall(ctx, 3, OnStructure(Args(ctx)[0], &PulseEvent));
}

KERNEL_EXPORT(146, KeSetEventBoostPriority) {
  OnStructure(Args(ctx)[0], &SetEvent);
  ReturnStdcall(ctx, 2, 0);
}

}  // namespace kernel
