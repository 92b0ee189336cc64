// RandomSeed (seed): seeds the run-time library's generator and the selected
// game seed; a seed of 0 becomes 1.
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E3D9A);  // the run-time library's srand

GUEST_FUNCTION(00079980) {
  uint32_t seed = guest::Arg(ctx, 0);
  if (seed == 0) seed = 1;
  guest::Write32(random_numbers::kLastSeed, seed);
  guest::Call(ctx, sub_000E3D9A, {seed});
  guest::Write32(guest::Read32(random_numbers::kSeedSelector), seed);
  guest::Return(ctx);
}
