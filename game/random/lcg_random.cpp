// LcgRandom and its scaled forms: x = x·214013 + 2531011 on the selected
// seed, the value bits 16..31 of the new x.
#include "game/random/lcg_random.h"

#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

namespace {
constexpr uint32_t kFloatScale = 0x140B78;  // Kn
}  // namespace

// LcgRandom () → eax 0..65535.
GUEST_FUNCTION(0001D8D0) {
  const uint32_t seed = guest::Read32(random_numbers::kSeedSelector);
  const uint32_t x = guest::Read32(seed) * 214013u + 2531011u;
  guest::Write32(seed, x);
  ctx.eax = x >> 16;
  guest::Return(ctx);
}

// () → the next value times Kn, on the x87 stack.
GUEST_FUNCTION(0001D8F0) {
  const uint32_t v = guest::Call(ctx, sub_0001D8D0);
  x87::Push(ctx, (maths::Real(ctx, v) * maths::Fld(ctx, kFloatScale)).value());
  guest::Return(ctx);
}

// (n) → eax: the next value scaled to n, (v·n) / 65536 on 32-bit signed
// words, rounded toward zero: 0..n-1 for 0 <= n <= 32768.
GUEST_FUNCTION(0001D920) {
  const uint32_t v = guest::Call(ctx, sub_0001D8D0);
  const int32_t product = static_cast<int32_t>(v * guest::Arg(ctx, 0));
  ctx.eax = static_cast<uint32_t>(product / 65536);
  guest::Return(ctx);
}
