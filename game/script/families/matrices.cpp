// The 3x4 matrix commands (sub_000C9830): identity, copy, product, transposed
// rotation, inverse, a pure translation, a column scale, moves to and from
// the script stack and a debug print of the rows, through the game's matrix
// helpers. P, the word on top of the script stack, is the address of a
// matrix or a vector, dropped after use. Nothing ends the thread's turn.
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/matrix_product.h"
#include "game/script/families/script_floats.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;

namespace {

constexpr uint32_t kFormat = 0x14A1E4;

constexpr uint32_t kBodies[] = {0xC9856, 0xC9949, 0xC9994, 0xC99D8, 0xC9A23,
                                0xC9A6E, 0xC9AB2, 0xC9AF3, 0xC9B87, 0xC9BFC};
constexpr guest::JumpTable kCases{"script matrix commands", 0xC9C78, kBodies};
constexpr Family kFamily{"matrix", 0xC9830, 10, &kCases};

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0xC9856: {
      const Operands o = Operands::B(c);
      for (uint32_t row = 0; row < 3; ++row) {
        DoubleWords w[4];
        for (uint32_t i = 0; i < 4; ++i)
          w[i] = AsDoubleWords(guest::ReadF32(o.b + 16 * row + 4 * i));
        DebugText(
            c, kFormat,
            {w[0].low, w[0].high, w[1].low, w[1].high, w[2].low, w[2].high, w[3].low, w[3].high});
      }
      return o.end;
    }
    case 0xC9AB2: {
      const Operands o = Operands::B(c);
      guest::Call(ctx, sub_000327E0, {o.b});
      return o.end;
    }
    case 0xC9AF3: {
      const Operands o = Operands::B(c);
      for (uint32_t i = 0; i < 12; ++i) Push(c.bank, guest::Read32(o.b + 4 * i));
      return o.end;
    }
    case 0xC9B87: {
      const Operands o = Operands::B(c);
      for (uint32_t i = 12; i > 0; --i)
        guest::WriteF32(o.b + 4 * (i - 1), PopUnsigned(ctx, c.bank).value);
      return o.end;
    }
  }
  const Operands o = Operands::AB(c);
  switch (body) {
    case 0xC9949:
      guest::Call(ctx, sub_00032810, {o.b, o.a});
      break;
    case 0xC9994:
      guest::Call(ctx, sub_00032870, {o.b, Top(c.bank), o.a});
      Pop(c.bank);
      break;
    case 0xC99D8:
      guest::Call(ctx, sub_00032940, {o.b, o.a});
      break;
    case 0xC9A23:
      guest::Call(ctx, sub_000329C0, {o.b, o.a});
      break;
    case 0xC9A6E:
      guest::Call(ctx, sub_00094610, {o.a, o.b, Top(c.bank)});
      Pop(c.bank);
      break;
    case 0xC9BFC: {
      // The identity with P on its diagonal, as a local matrix.
      const uint32_t p = Top(c.bank);
      ctx.esp -= 48;
      const uint32_t s = ctx.esp;
      guest::Fill(s, 0, 48);
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(s + 20 * i, guest::Read32(p + 4 * i));
      guest::Call(ctx, sub_00032870, {o.b, s, o.a});
      ctx.esp += 48;
      Pop(c.bank);
      break;
    }
  }
  return o.end;
}

}  // namespace

GUEST_FUNCTION(000C9830) {
  RunFamily(ctx, kFamily, Body);
}
