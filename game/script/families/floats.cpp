// The float commands (sub_000C7590): conversion to an integer, moves,
// arithmetic, a tolerance compare, square roots, sine, cosine and tangent
// from the game's sine table, a heading angle, clamp, a random value in a
// range and debug text. Arithmetic runs as the guest's x87 code does: each
// step rounded as the precision control says, each store to a float.
// Nothing ends the thread's turn.
#include "game/angles/atan2_angle.h"
#include "game/maths/guest_floats.h"
#include "game/random/lcg_random.h"
#include "game/script/families/script_floats.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::script;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

constexpr uint32_t kFormat = 0x14A1B4;
constexpr uint32_t kC = 0x13FD18;  // the numerator of the inverse square root

constexpr uint32_t kBodies[] = {0xC75B8, 0xC760A, 0xC7651, 0xC768E, 0xC76CD, 0xC770C,
                                0xC774B, 0xC778A, 0xC7812, 0xC784F, 0xC788C, 0xC78CF,
                                0xC7920, 0xC7978, 0xC79D9, 0xC7A1B, 0xC7A73};
constexpr guest::JumpTable kCases{"script float commands", 0xC7AD0, kBodies};
constexpr Family kFamily{"float", 0xC7590, 17, &kCases};

// The sine table entry nearest to the angle `b` (65536 per turn).
uint32_t SineEntry(uint32_t b, uint32_t quarter) {
  return (((b + 2) >> 2) + quarter) & 0x3FFF;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (body == 0xC75B8) {
    const Operands o = Operands::B(c);
    const DoubleWords d = AsDoubleWords(guest::ReadF32(o.b));
    DebugText(c, kFormat, {d.low, d.high});
    return o.end;
  }
  const Operands o = Operands::AB(c);
  const Real a = Fld(ctx, o.a), b = Fld(ctx, o.b);
  switch (body) {
    case 0xC760A: {
      const uint32_t v = crt::TruncateToInt(ctx, b.value());
      o.SetA(v);
      R(c.bank, kCompare) = v;
      break;
    }
    case 0xC7651:
      o.SetA(o.B());
      break;
    case 0xC768E:
      Fstp(o.a, a + b);
      break;
    case 0xC76CD:
      Fstp(o.a, a - b);
      break;
    case 0xC770C:
      Fstp(o.a, a * b);
      break;
    case 0xC774B:
      Fstp(o.a, a / b);
      break;
    case 0xC778A:
      R(c.bank, kCompare) = static_cast<uint32_t>(ToleranceCompare(ctx, a, b));
      break;
    case 0xC7812:
      Fstp(o.a, -b);
      break;
    case 0xC784F:
      Fstp(o.a, Sqrt(b));
      break;
    case 0xC788C:
      Fstp(o.a, Sqrt(Fld(ctx, kC) / b));
      break;
    case 0xC78CF:
    case 0xC7920:
    case 0xC7978: {
      const uint32_t angle = o.B();
      const Real sine = Fld(ctx, SineTable() + 4 * SineEntry(angle, 0));
      const Real cosine = Fld(ctx, SineTable() + 4 * SineEntry(angle, 0x1000));
      Fstp(o.a, body == 0xC78CF ? sine : body == 0xC7920 ? cosine : sine / cosine);
      break;
    }
    case 0xC79D9:
      o.SetA(guest::Call(ctx, sub_00079AB0, {o.B(), Top(c.bank)}));
      Pop(c.bank);
      break;
    case 0xC7A1B: {
      const Real s = Fld(ctx, R(c.bank, kStack));
      if (a < b) {
        Fstp(o.a, b);
      } else if (a > s) {
        Fstp(o.a, s);
      }
      Pop(c.bank);
      break;
    }
    case 0xC7A73: {
      const Real s = Fld(ctx, R(c.bank, kStack));
      Fstp(o.a, RandomBetween(ctx, b, s));
      Pop(c.bank);
      break;
    }
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000C7590) {
  RunFamily(ctx, kFamily, Body);
}
