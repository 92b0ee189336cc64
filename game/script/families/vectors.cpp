// The float vector commands (sub_000C8FE0): copies, arithmetic through the
// game's vector helpers, lengths and distances, dot and cross products,
// interpolation, a matrix transform, clamp, random vectors, a one-sided
// tolerance compare, stack moves and debug text. A third operand comes from
// the script stack: the address of a vector (P) or a float (S), dropped after
// the helper has run. Nothing ends the thread's turn.
//
// The length and distance bodies of the squared forms run on into the plain
// forms with their operands resolved again, as scripts have always seen them.
#include "game/camera/camera.h"
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/script/families/script_floats.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(00033940);  // (a, b) squared distance
GUEST_DECLARE(000C7B30);  // (out, a, b) quotient
GUEST_DECLARE(000C7B60);  // (out, v, lo, hi) clamp
GUEST_DECLARE(000C7C00);  // (bank) unsigned pop

using namespace game::script;
using maths::Fld;
using maths::Fstp;
using maths::Real;

namespace {

constexpr uint32_t kFormat = 0x14A1D0;
constexpr uint32_t kAnchor = 0x9941E8;  // the vector V of the anchored interpolation

constexpr uint32_t kBodies[] = {0xC9017, 0xC9078, 0xC90E1, 0xC912B, 0xC916A, 0xC91A9, 0xC91E8,
                                0xC9225, 0xC9264, 0xC92F8, 0xC933E, 0xC938B, 0xC93CC, 0xC9401,
                                0xC9435, 0xC946C, 0xC949F, 0xC94DE, 0xC951E, 0xC9572, 0xC95B1,
                                0xC95F0, 0xC968E, 0xC970B, 0xC976B, 0xC97AE};
constexpr guest::JumpTable kCases{"script vector commands", 0xC97BC, kBodies};
constexpr Family kFamily{"vector", 0xC8FE0, 28, &kCases, 0, 0xC97AE};

float FloatResult(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  return static_cast<float>(guest::CallFloat(ctx, fn, args));
}

// A helper (out, A, B, top) whose third input is the word on top; dropped.
void WithTop(Command& c, const Operands& o, X86Function helper) {
  guest::Call(c.ctx, helper, {o.a, o.b, Top(c.bank)});
  Pop(c.bank);
}

// D := A - B through the helper into a local vector; 0 when every component
// of D is below the tolerance, signed, so a component far below B passes.
uint32_t Within(Command& c, const Operands& o) {
  c.ctx.esp -= 16;
  const uint32_t d = c.ctx.esp;
  guest::Call(c.ctx, sub_0003C470, {d, o.a, o.b});
  const Real eps = Fld(c.ctx, kTolerance);
  bool inside = true;
  for (uint32_t i = 0; i < 3; ++i) inside = inside && Fld(c.ctx, d + 4 * i) < eps;
  c.ctx.esp += 16;
  return inside ? 0 : 1;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xC9017: {
      const Operands o = Operands::B(c);
      const DoubleWords x = AsDoubleWords(guest::ReadF32(o.b)),
                        y = AsDoubleWords(guest::ReadF32(o.b + 4)),
                        z = AsDoubleWords(guest::ReadF32(o.b + 8));
      DebugText(c, kFormat, {x.low, x.high, y.low, y.high, z.low, z.high});
      return o.end;
    }
    case 0xC933E: {
      const Operands o = Operands::B(c);
      const uint32_t sp = R(c.bank, kStack);
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(o.b + 4 * i, guest::Read32(sp + 8 - 4 * i));
      R(c.bank, kStack) = sp + 12;
      return o.end;
    }
    case 0xC968E: {
      const Operands o = Operands::B(c);
      for (uint32_t i = 0; i < 4; ++i) Push(c.bank, guest::Read32(o.b + 4 * i));
      return o.end;
    }
    case 0xC970B: {
      const Operands o = Operands::B(c);
      for (uint32_t i = 4; i > 0; --i) {
        const double v = guest::CallFloat(ctx, sub_000C7C00, {c.bank});
        guest::WriteF32(o.b + 4 * (i - 1), static_cast<float>(v));
      }
      return o.end;
    }
  }
  Operands o = Operands::AB(c);
  switch (body) {
    case 0xC9078:
      for (uint32_t i = 0; i < 3; ++i)
        guest::Write32(o.a + 16 * i, crt::TruncateToInt(ctx, guest::ReadF32(o.b + 16 * i)));
      break;
    case 0xC90E1:
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(o.a + 4 * i, guest::Read32(o.b + 4 * i));
      break;
    case 0xC912B:
      WithTop(c, o, sub_0003C440);
      break;
    case 0xC916A:
      WithTop(c, o, sub_0003C470);
      break;
    case 0xC91A9:
      guest::Call(ctx, sub_000945E0, {o.a, o.b, Top(c.bank)});
      Pop(c.bank);
      break;
    case 0xC91E8:
      guest::Call(ctx, sub_000C7B30, {o.a, o.b, R(c.bank, kStack)});
      Pop(c.bank);
      break;
    case 0xC9225:
      WithTop(c, o, sub_0003C3D0);
      break;
    case 0xC9264:
      R(c.bank, kCompare) = Within(c, o);
      break;
    case 0xC92F8:
      guest::Call(ctx, sub_0003C3D0, {o.a, o.b, guest::F(-1.0f)});
      break;
    case 0xC938B:
      guest::Call(ctx, sub_0003C400, {o.a, o.b});
      break;
    case 0xC93CC:
      guest::WriteF32(o.a, FloatResult(ctx, sub_00033890, {o.b}));
      o = Operands::AB(c);
      [[fallthrough]];
    case 0xC9401:
      guest::WriteF32(o.a, FloatResult(ctx, sub_000338C0, {o.b}));
      break;
    case 0xC9435:
      guest::WriteF32(o.a, FloatResult(ctx, sub_00033940, {o.b, Top(c.bank)}));
      Pop(c.bank);
      o = Operands::AB(c);
      [[fallthrough]];
    case 0xC946C:
      guest::WriteF32(o.a, FloatResult(ctx, sub_00033980, {o.b, Top(c.bank)}));
      Pop(c.bank);
      break;
    case 0xC949F:
      WithTop(c, o, sub_0003C520);
      break;
    case 0xC94DE:
      guest::WriteF32(o.a, FloatResult(ctx, sub_0003C4E0, {o.b, Top(c.bank)}));
      Pop(c.bank);
      break;
    case 0xC951E: {
      const uint32_t sp = R(c.bank, kStack);
      guest::Call(ctx, sub_0003C4A0, {o.a, o.b, guest::Read32(sp + 4), guest::Read32(sp)});
      R(c.bank, kStack) = sp + 8;
      break;
    }
    case 0xC9572:
      WithTop(c, o, sub_0003C560);
      break;
    case 0xC95B1:
      guest::Call(ctx, sub_000C7B60, {o.a, o.a, o.B(), Top(c.bank)});
      Pop(c.bank);
      break;
    case 0xC95F0: {
      const Real b = Fld(ctx, o.b), s = Fld(ctx, R(c.bank, kStack));
      for (uint32_t i = 0; i < 3; ++i) Fstp(o.a + 4 * i, RandomBetween(ctx, b, s));
      Pop(c.bank);
      break;
    }
    case 0xC976B:
      guest::Call(ctx, sub_0003C4A0, {o.a, o.b, kAnchor, Top(c.bank)});
      Pop(c.bank);
      break;
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000C8FE0) {
  RunFamily(ctx, kFamily, Body);
}
