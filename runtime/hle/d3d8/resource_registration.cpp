// Resource registration of the graphics library, which the game calls
// directly for the headers it builds in its own data: the header's data word
// becomes an address, physical (low 28 bits) for every kind but the one whose
// type bits say it is addressed virtually.
#include "runtime/hle/d3d8/resource_registration.h"

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/args.h"

namespace {
constexpr uint32_t kTypeBits = 0x70000, kVirtualType = 0x20000;
constexpr uint32_t kPhysicalMask = 0x0FFFFFFF;
}  // namespace

// stdcall (header, base).
GUEST_FUNCTION(000ED090) {
  const kernel::Args args(ctx);
  const uint32_t header = args[0];
  uint32_t data = guest::Read32(header + 4) + args[1];
  if ((guest::Read32(header) & kTypeBits) != kVirtualType) data &= kPhysicalMask;
  guest::Write32(header + 4, data);
  kernel::ReturnStdcall(ctx, 2, 0);
}
