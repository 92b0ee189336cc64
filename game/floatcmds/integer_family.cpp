// The object scripts' 32-bit integer family. A is the destination, B the
// source, Q a third operand; register 22 receives the row's result.
// Division and remainder by 0 give 0 (logged once) where the console's
// processor would fault and end the game.
#include <algorithm>

#include "game/floatcmds/division.h"
#include "game/floatcmds/float_family.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kUnsignedBias = 0x13FD28;  // 2^32, for a word read as unsigned

// The 22 entries match the 22 in kFamily, and each one is handled in Body, either by the two early
// tests or by a case label. A new row has to be added in all of these places.
constexpr uint32_t kBodies[] = {0x93002, 0x9301E, 0x93056, 0x9308A, 0x930BE, 0x93107,
                                0x93145, 0x93181, 0x931BD, 0x931F8, 0x93234, 0x93270,
                                0x932AC, 0x932E8, 0x93324, 0x93360, 0x9339A, 0x933D4,
                                0x93424, 0x93482, 0x934BE, 0x934F9};
constexpr guest::JumpTable kCases{"object-script integers", 0x93538, kBodies};
constexpr Family kFamily{"object-script integers", 0x92FE0, 22, &kCases};

// A = f(A, B), register 22 = A.
template <typename F>
uint32_t Update(Command& c, OperandList& o, F f) {
  // Both operands are loaded before the store, so A and B may name the same word.
  const uint32_t v = f(Load(o[0]), Load(o[1]));
  Store(o[0], v);
  SetResult(c, Load(o[0]));
  return o.end();
}

uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  if (body == 0x93002) return o.Single() ? o.end() : BadOperand(kFamily, c);
  if (body == 0x934F9) {  // jump when X is 0
    if (!o.Single()) return BadOperand(kFamily, c);
    if (Load(o[0]) != 0) return o.end() + 4;
    // The repeat origin is cleared only when the jump is taken. The fall-through above leaves it
    // alone and steps over the offset word.
    guest::Write32(c.bank + thread::kRepeatOrigin, 0);
    // The offset counts from the offset word itself, not from the word after it. The sum wraps, so
    // 0xFFFFFFF0 jumps back 16 bytes.
    return o.end() + o.Inline(0);
  }
  const bool three = body == 0x933D4 || body == 0x93424;
  if (!o.Pair() || (three && !o.Next())) return BadOperand(kFamily, c);
  switch (body) {
    case 0x9301E:
      return Update(c, o, [](uint32_t, uint32_t b) { return b; });
    case 0x93056:
      // A is left unchanged; only register 22 gets the difference. It wraps, so 3 - 5 gives
      // 0xFFFFFFFE, which reads as -2 when signed.
      SetResult(c, Load(o[0]) - Load(o[1]));
      return o.end();
    case 0x9308A:
      SetResult(c, Load(o[0]) & Load(o[1]));
      return o.end();
    case 0x930BE: {
      const uint32_t b = Load(o[1]);
      x87::Real v(c.ctx, static_cast<int32_t>(b));
      // The word was converted as signed, so a set top bit made it negative; adding 2^32 restores
      // the unsigned value. 0xFFFFFFFF becomes -1, then 4294967295.
      if (static_cast<int32_t>(b) < 0) v = v + LoadF(c.ctx, kUnsignedBias);
      StoreF(o[0], v);
      SetResult(c, crt::TruncateToInt(c.ctx, LoadF(c.ctx, o[0]).value()));
      return o.end();
    }
    case 0x93107:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a & ~b; });
    case 0x93145:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a + b; });
    case 0x93181:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a - b; });
    case 0x931BD:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a * b; });
    case 0x931F8:
      return Update(c, o, [&](uint32_t a, uint32_t b) { return UnsignedDivide(a, b, c.ip); });
    case 0x93234:
      // The mask keeps the count in 0 to 31, as a C++ shift of a 32-bit value by 32 or more is
      // undefined. A count of 33 shifts by 1.
      return Update(c, o, [](uint32_t a, uint32_t b) { return a << (b & 31); });
    case 0x93270:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a >> (b & 31); });
    case 0x932AC:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a & b; });
    case 0x932E8:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a | b; });
    case 0x93324:
      return Update(c, o, [](uint32_t a, uint32_t b) { return a ^ b; });
    case 0x93360:
      return Update(c, o, [](uint32_t, uint32_t b) { return ~b; });
    case 0x9339A:
      return Update(c, o, [](uint32_t, uint32_t b) { return 0u - b; });
    case 0x933D4: {  // the lower bound first, unsigned
      const uint32_t q = Load(o[2]);
      // With B above Q the order of the tests matters: B = 9, Q = 5 turns A = 1 into 9 but A = 10
      // into 5.
      return Update(c, o, [q](uint32_t a, uint32_t b) { return a < b ? b : std::min(a, q); });
    }
    case 0x93424: {
      const uint32_t b = Load(o[1]), q = Load(o[2]);
      const uint32_t r = guest::Call(c.ctx, sub_0001D8D0);
      // The random word acts as a 16-bit fraction of the span: B = 10, Q = 20, r = 0x8000 gives 10
      // + (327680 >> 16) = 15. Product and sum are taken modulo 2^32.
      Store(o[0], b + (((q - b) * r) >> 16));
      SetResult(c, Load(o[0]));
      return o.end();
    }
    case 0x93482:
      return Update(c, o, [&](uint32_t a, uint32_t b) { return UnsignedRemainder(a, b, c.ip); });
    case 0x934BE: {
      // Only the low half of A is replaced, and register 22 gets that half sign-extended. A =
      // 0x12345678 with B = 0xFFFF stores 0x1234FFFF and returns 0xFFFFFFFF.
      Store(o[0], (Load(o[0]) & 0xFFFF0000u) | (Load(o[1]) & 0xFFFFu));
      SetResult(c, static_cast<uint32_t>(static_cast<int16_t>(Load(o[0]))));
      return o.end();
    }
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00092FE0) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
