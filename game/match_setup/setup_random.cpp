// The set-up's random generator: a linear congruential step over a seed
// that the caller keeps at +16 of its own object.
#include "game/match_setup/neighbours.h"

namespace {

constexpr uint32_t kSeedOffset = 16;

// The next value 0..32767; edx is left as the game leaves it.
uint32_t Step(X86Context& ctx, uint32_t object) {
  const uint32_t seed = guest::Read32(object + kSeedOffset) * 1103515245u + 12345u;
  guest::Write32(object + kSeedOffset, seed);
  ctx.edx = (seed >> 31) & 0xFFFF;
  return static_cast<uint32_t>(static_cast<int32_t>(seed) / 65536) & 0x7FFF;
}

}  // namespace

// (object) -> 0..32767.
GUEST_FUNCTION(0003FA60) {
  ctx.eax = Step(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (object, lo, hi) -> lo + (hi - lo) r / 32768, the product taken as 32 bits
// and shifted without sign, as the game does (hi below lo leaves the range).
GUEST_FUNCTION(0003FA90) {
  const uint32_t r = Step(ctx, guest::Arg(ctx, 0));
  const uint32_t lo = guest::Arg(ctx, 1), hi = guest::Arg(ctx, 2);
  ctx.eax = lo + (((hi - lo) * r) >> 15);
  guest::Return(ctx);
}
