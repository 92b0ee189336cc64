#include "runtime/app/log.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/support.h"
#include "runtime/kernel/memory.h"

namespace kernel {

void LogGuestStack(X86Context& ctx, int words) {
  logx::Write(logx::kError,
              "  eax %08X ecx %08X edx %08X ebx %08X esp %08X ebp %08X esi %08X edi %08X", ctx.eax,
              ctx.ecx, ctx.edx, ctx.ebx, ctx.esp, ctx.ebp, ctx.esi, ctx.edi);
  if (!g_base) return;
  // Only words that look like return addresses into translated code are listed.
  for (int i = 0; i < words; ++i) {
    const uint32_t address = ctx.esp + 4 * static_cast<uint32_t>(i);
    if (!mem::IsCommitted(address) || !mem::IsCommitted(address + 3)) break;
    const uint32_t word = guest::Read32(address);
    if (word >= X86CodeBase && word < X86CodeEnd)
      logx::Write(logx::kError, "  [esp+%03X] %08X", 4 * i, word);
  }
}

}  // namespace kernel
