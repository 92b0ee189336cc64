#include "runtime/hle/d3d8/resource_registration.h"

#include "runtime/cpu/guest_call.h"

GUEST_REPLACEMENT(000ED090) {
  const uint32_t header = guest::Arg(ctx, 0), added = guest::Arg(ctx, 1);
  uint32_t data = guest::Read32(header + 4) + added;
  if ((guest::Read32(header) & 0x70000) != 0x20000) data &= 0x0FFFFFFF;
  guest::Write32(header + 4, data);
  guest::Return(ctx, 8);
}

GUEST_REPLACEMENT(000FCB00) {
  const uint32_t size_code = guest::Arg(ctx, 0), header = guest::Arg(ctx, 1);
  guest::Write32(header, (size_code << 30) | 0x30001);
  guest::Write32(header + 4, guest::Arg(ctx, 2));
  guest::Write32(header + 8, 0);
  guest::Return(ctx, 12);
}
