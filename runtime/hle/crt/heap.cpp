// malloc and free of the run-time library on the kernel's system blocks,
// which any guest thread may use at once.
#include "runtime/hle/crt/heap.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {
constexpr uint32_t kAlignment = 16;
}  // namespace

GUEST_FUNCTION(000E40E1) {
  const uint32_t size = guest::Arg(ctx, 0);
  // Every request, empty ones too, gets a block of its own.
  ctx.eax = size > 0xFFFFFFFFu - kAlignment ? 0 : mem::AllocSystem(size ? size : 1, kAlignment);
  guest::Return(ctx);
}

GUEST_FUNCTION(000E40EF) {
  const uint32_t address = guest::Arg(ctx, 0);
  if (address) mem::FreeSystem(address);
  guest::Return(ctx);
}
