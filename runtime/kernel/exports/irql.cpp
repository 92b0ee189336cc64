// The interrupt request level: one byte per thread in its processor control
// block (fs:[0x24]). Nothing in the runtime masks anything by it.
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/threads/thread.h"

namespace kernel {

namespace {

constexpr uint8_t kDpcLevel = 2;

// Threads without guest blocks keep theirs here.
thread_local uint8_t t_irql = 0;

uint8_t* Irql(const X86Context& ctx) {
  return ctx.fs ? guest::Host(ctx.fs + kKpcrIrql) : &t_irql;
}

uint8_t Swap(X86Context& ctx, uint8_t level) {
  const uint8_t previous = *Irql(ctx);
  *Irql(ctx) = level;
  return previous;
}

}  // namespace

KERNEL_EXPORT(160, KfRaiseIrql) {
  ReturnFastcall(ctx, 0, Swap(ctx, static_cast<uint8_t>(ctx.ecx)));
}

KERNEL_EXPORT(161, KfLowerIrql) {
  Swap(ctx, static_cast<uint8_t>(ctx.ecx));
  ReturnFastcall(ctx, 0, 0);
}

KERNEL_EXPORT(129, KeRaiseIrqlToDpcLevel) {
  ReturnStdcall(ctx, 0, Swap(ctx, kDpcLevel));
}

// The synchronisation level is the DPC level on this console.
KERNEL_EXPORT(130, KeRaiseIrqlToSynchLevel) {
  ReturnStdcall(ctx, 0, Swap(ctx, kDpcLevel));
}

KERNEL_EXPORT(103, KeGetCurrentIrql) {
  ReturnStdcall(ctx, 0, *Irql(ctx));
}

}  // namespace kernel
