// Contiguous physical memory for the title, served by the kernel's allocator.
// The protection is not kept: all guest memory is readable and writable.
#include "runtime/hle/xapi/physical_alloc.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

GUEST_REPLACEMENT(000DDB17) {
  const uint32_t size = guest::Arg(ctx, 0);
  const uint32_t highest = guest::Arg(ctx, 1);
  const uint32_t alignment = guest::Arg(ctx, 2);
  ctx.eax = mem::AllocContiguous(size, 0, highest, alignment);
  guest::Return(ctx, 16);
}
