// The system library's seed source: the 32-bit value behind the pointer that
// the image keeps at guest 0x13FDFC. The game seeds its random numbers with it.
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace {
constexpr uint32_t kSeedPointer = 0x13FDFC;
}  // namespace

GUEST_REPLACEMENT(000DF3DB) {
  ctx.eax = guest::Read32(guest::Read32(kSeedPointer));
  guest::Return(ctx);
}
