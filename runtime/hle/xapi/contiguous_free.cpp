// The system library's release of contiguous memory: stdcall (address), no
// result, over MmFreeContiguousMemory.
#include "runtime/hle/xapi/contiguous_free.h"

#include "runtime/hle/xapi/kernel_call.h"

GUEST_FUNCTION(000DDB5A) {
  const uint32_t address = guest::Arg(ctx, 0);
  if (address) xapi::CallKernel(ctx, xapi::ordinal::kMmFreeContiguousMemory, {address});
  guest::Return(ctx, 4);
}
