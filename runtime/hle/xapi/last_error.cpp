/*
 * Keeps the last error in a host thread-local that starts at 0, so a failure on one guest thread
 * cannot overwrite the value another has yet to read.
 */
#include "runtime/hle/xapi/last_error.h"

#include "runtime/hle/xapi/kernel_call.h"

namespace xapi {
namespace {
thread_local uint32_t t_last_error = 0;
}  // namespace

uint32_t LastError() {
  return t_last_error;
}

void SetLastError(uint32_t error) {
  t_last_error = error;
}

uint32_t SetLastErrorFromStatus(X86Context& ctx, uint32_t status) {
  const uint32_t error = CallKernel(ctx, ordinal::kRtlNtStatusToDosError, {status});
  SetLastError(error);
  return error;
}

}  // namespace xapi

GUEST_FUNCTION(000DF2A4) {
  ctx.eax = xapi::LastError();
  guest::Return(ctx);
}
