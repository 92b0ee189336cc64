/*
 * Both getters share one query helper in which a refused query reads as 0, so a caller cannot tell
 * a failure from a stored 0.
 */
#include "runtime/hle/xapi/settings.h"

#include "runtime/hle/xapi/kernel_call.h"

namespace {

constexpr uint32_t kExQueryNonVolatileSetting = 24;
constexpr uint32_t kSetting259 = 0x103;
constexpr uint32_t kVideoFlags = 8;

// The setting's 32-bit value, or 0 when the kernel refuses the query.
uint32_t Query(X86Context& ctx, uint32_t index) {
  xapi::StackRecords records(ctx, 16);
  const uint32_t type = records.at(0), value = records.at(4), length = records.at(8);
  const uint32_t status =
      xapi::CallKernel(ctx, kExQueryNonVolatileSetting, {index, type, value, 4, length});
  return xapi::Succeeded(status) ? guest::Read32(value) : 0;
}

}  // namespace

GUEST_FUNCTION(000DF691) {
  // Bits 8 to 15 are kept: a stored 0x00020100 gives 1.
  ctx.eax = (Query(ctx, kSetting259) >> 8) & 0xFF;
  guest::Return(ctx);
}

GUEST_FUNCTION(000DF648) {
  ctx.eax = Query(ctx, kVideoFlags);
  guest::Return(ctx);
}
