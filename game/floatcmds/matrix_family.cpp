// The object scripts' 3x4 matrix family. A matrix operand's VALUE is the
// guest address of the matrix; vector and scalar operands address the value
// itself. Commands whose operands (or the matrices they hold) name no usable
// memory do nothing.
#include "game/camera/camera.h"
#include "game/floatcmds/float_family.h"
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/matrix_basic.h"
#include "game/model/model_instance.h"
#include "game/scene/directions.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0008FFA0);  // (out, n, m): column n of m
GUEST_DECLARE(00092370);  // (dst, n, src): column n copied

namespace game::floatcmds {
namespace {

constexpr uint32_t kAxisX = 88;  // 'X'; 'Y' and 'Z' follow

constexpr uint32_t kBodies[] = {0x955A0, 0x955BA, 0x955EE, 0x95626, 0x95660, 0x956AA, 0x956D2,
                                0x95719, 0x9575C, 0x9579F, 0x957D3, 0x95805, 0x95843, 0x958F5};
constexpr guest::JumpTable kCases{"object-script matrices", 0x95930, kBodies};
constexpr Family kFamily{"object-script matrices", 0x95580, 14, &kCases};

// Which operands hold matrices (bit i for operand i), how many single
// operands follow the first one or the pair, and the inline words after them.
struct Shape {
  bool single;
  int more;
  uint32_t matrices;
  uint32_t inline_words;
};
Shape ShapeOf(uint32_t body) {
  switch (body) {
    case 0x955A0:
      return {true, 0, 0, 0};
    case 0x955BA:
    case 0x9579F:
      return {false, 0, 0b11, 0};
    case 0x955EE:
      return {false, 0, 0b01, 1};
    case 0x95626:
      return {false, 0, 0b11, 1};
    case 0x95660:
      return {false, 0, 0b10, 2};
    case 0x956AA:
      return {true, 0, 0b1, 0};
    case 0x956D2:
      return {false, 1, 0b111, 0};
    case 0x95719:
    case 0x9575C:
      return {false, 1, 0b010, 0};
    case 0x957D3:
      return {false, 0, 0b01, 0};
    case 0x95805:
      return {false, 0, 0b11, 2};
    case 0x95843:
    case 0x958F5:
      return {false, 0, 0b01, 1};
  }
  return {true, 0, 0, 0};
}

uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  const Shape shape = ShapeOf(body);
  if (!(shape.single ? o.Single() : o.Pair()) || !o.Next(shape.more)) return BadOperand(kFamily, c);
  const uint32_t e = o.end(), next = e + 4 * shape.inline_words;
  if (!o.Usable()) return next;
  // The matrices the operands hold.
  uint32_t m[3] = {};
  for (int i = 0; i < 3; ++i) {
    if ((shape.matrices >> i & 1) == 0) continue;
    m[i] = guest::Read32(o[i]);
    if (!Usable(m[i])) return next;
  }
  X86Context& ctx = c.ctx;
  const uint32_t a = o[0], b = o[1], q = o[2];
  switch (body) {
    case 0x955BA:
      guest::Call(ctx, sub_00032810, {m[1], m[0]});
      break;
    case 0x955EE:
      guest::Call(ctx, sub_00092340, {m[0], guest::Read32(e), b});
      break;
    case 0x95626:
      guest::Call(ctx, sub_00092370, {m[0], guest::Read32(e), m[1]});
      break;
    case 0x95660:
      guest::Call(ctx, sub_0008FFA0, {a, guest::Read32(e + 4), m[1]});
      if (guest::Read32(e) != 0) guest::WriteF32(a + 12, 0.0f);
      break;
    case 0x956AA:
      guest::Call(ctx, sub_000327E0, {m[0]});
      break;
    case 0x956D2:
      guest::Call(ctx, sub_0006DFD0, {m[0], m[1], m[2]});
      break;
    case 0x95719:
      guest::Call(ctx, sub_0003C560, {a, m[1], q});
      break;
    case 0x9575C:
      guest::Call(ctx, sub_0003C580, {a, m[1], q});
      break;
    case 0x9579F:
      guest::Call(ctx, sub_00032940, {m[1], m[0]});
      break;
    case 0x957D3:
      guest::Call(ctx, sub_0009E000, {m[0], b});
      break;
    case 0x95805:
      guest::Call(ctx, sub_000923A0, {m[0], guest::Read32(e), guest::Read32(e + 4), m[1]});
      break;
    case 0x95843: {
      const uint32_t axis = guest::Read32(e);
      if (axis > 2) break;
      guest::Call(ctx, sub_0003C5C0, {m[0], kAxisX + axis, ScriptAngle(ctx, LoadF(ctx, b))});
      break;
    }
    case 0x958F5:
      guest::Call(ctx, sub_0009E1F0, {m[0], guest::Read32(e), b});
      break;
  }
  return next;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00095580) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
