/*
 * Logs a guest function's entry or exit and returns the guest return address, which is read from
 * the stack on entry and handed straight back on exit.
 */
#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/support.h"

// The call-trace hook generated code may call on entry (returned_to 0) and exit.
uint32_t x86_trace(X86Context& ctx, uint32_t address, uint32_t returned_to) {
  if (returned_to == 0) {
    // On entry esp points at the return address, so esp + 4 onward holds any stack arguments.
    const uint32_t ret = guest::Read32(ctx.esp);
    logx::Write(logx::kTrace, "trace %08X from %08X (%08X, %08X, %08X, %08X) ecx %08X", address,
                ret, guest::Read32(ctx.esp + 4), guest::Read32(ctx.esp + 8),
                guest::Read32(ctx.esp + 12), guest::Read32(ctx.esp + 16), ctx.ecx);
    return ret;
  }
  logx::Write(logx::kTrace, "trace %08X returned %08X to %08X", address, ctx.eax, returned_to);
  return returned_to;
}
