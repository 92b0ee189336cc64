// The pool region and the byte totals over all registered pools.
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/guest_call.h"

using namespace game::pools;

namespace {

// Walks the list from the newest pool until a link is 0 and sums count times stride, so 3 elements
// of stride 48 add 144 bytes. An empty list gives 0, and the sum wraps at 32 bits.
template <class Count>
uint32_t SumOverPools(Count count) {
  uint32_t sum = 0;
  for (uint32_t at = guest::Read32(kPoolList); at != 0; at = Pool{at}.next()) {
    Pool pool{at};
    sum += count(pool) * pool.stride();
  }
  return sum;
}

}  // namespace

GUEST_FUNCTION(0001C290) {
  const uint32_t size = guest::Arg(ctx, 0);
  const uint32_t start = guest::Arg(ctx, 1);
  // The cursor starts at the base and the whole size becomes the budget; a base of 0 makes pools
  // grow through MemAlloc instead.
  Region::base() = start;
  Region::cursor() = start;
  Region::size() = size;
  Region::remaining() = size;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C2B0) {
  // Either address may be 0 when the caller wants just the other value.
  if (const uint32_t size_out = guest::Arg(ctx, 0)) guest::Write32(size_out, Region::size());
  if (const uint32_t base_out = guest::Arg(ctx, 1)) guest::Write32(base_out, Region::base());
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C2E0) {
  ctx.eax = SumOverPools([](Pool p) -> uint32_t { return p.in_use() + p.free(); });
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C330) {
  ctx.eax = SumOverPools([](Pool p) -> uint32_t { return p.in_use(); });
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C360) {
  ctx.eax = SumOverPools([](Pool p) -> uint32_t { return p.free(); });
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C310) {
  // Without a base the stored budget is ignored and 0 is reported.
  ctx.eax = Region::base() != 0 ? static_cast<uint32_t>(Region::remaining()) : 0;
  guest::Return(ctx);
}
