// The object scripts' 3-float vector family: copies, sums, products,
// scaling, normalisation, interpolation, lengths, directions from angles and
// angles from directions, random directions and rotations. Operands address
// the vector's first float (or a scalar); commands whose operands name no
// usable memory do nothing.
#include "game/angles/angle_vectors.h"
#include "game/angles/reflect.h"
#include "game/camera/camera.h"
#include "game/floatcmds/float_family.h"
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/random/lcg_random.h"
#include "game/scene/directions.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(00094650);  // (v): random direction

namespace game::floatcmds {
namespace {

using x87::Real;

constexpr uint32_t kAngleFactor = 0x1419E0;  // float angle -> binary angle
constexpr uint32_t kBandFactor = 0x144734;   // full range of the band's turn
constexpr uint32_t kRandomScale = 0x140B78;

constexpr uint32_t kBodies[] = {0x94FB0, 0x94FCA, 0x95003, 0x95036, 0x95077, 0x950B8, 0x950F9,
                                0x9513C, 0x9517F, 0x951B4, 0x951E4, 0x9522A, 0x952A3, 0x952F7,
                                0x95327, 0x9534D, 0x953A7, 0x953D8, 0x95483, 0x954C4, 0x954F4};
constexpr guest::JumpTable kCases{"object-script vectors", 0x95524, kBodies};
constexpr Family kFamily{"object-script vectors", 0x94F90, 21, &kCases};

void Copy3(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(to + 4 * i, guest::Read32(from + 4 * i));
}

// How many operands a body takes, and whether the first is a single operand
// at the instruction rather than a pair.
struct Shape {
  bool single;
  int more;
};
Shape ShapeOf(uint32_t body) {
  switch (body) {
    case 0x94FB0:
    case 0x95003:
    case 0x951E4:
    case 0x9522A:
    case 0x95327:
      return {true, 0};
    case 0x95036:
    case 0x95077:
    case 0x950B8:
    case 0x950F9:
    case 0x9513C:
    case 0x9534D:
    case 0x95483:
      return {false, 1};
    case 0x952A3:
      return {false, 2};
  }
  return {false, 0};
}

// A random direction in a band of tilts from lo to hi, at any turn.
void BandDirection(X86Context& ctx, uint32_t x, Real lo, Real hi) {
  const Real k = maths::Fld(ctx, kAngleFactor), r_scale = maths::Fld(ctx, kRandomScale);
  const uint32_t r1 = guest::Call(ctx, sub_0001D8D0);
  const uint32_t b =
      crt::TruncateToInt(ctx, (Real(ctx, r1) * maths::Fld(ctx, kBandFactor) * r_scale * k).value());
  const uint32_t r2 = guest::Call(ctx, sub_0001D8D0);
  const uint32_t a =
      crt::TruncateToInt(ctx, ((lo + (hi - lo) * Real(ctx, r2) * r_scale) * k).value());
  guest::Call(ctx, sub_0009D8C0, {x, a, b});
}

uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  const Shape shape = ShapeOf(body);
  if (!(shape.single ? o.Single() : o.Pair()) || !o.Next(shape.more)) return BadOperand(kFamily, c);
  X86Context& ctx = c.ctx;
  uint32_t next = o.end();
  uint32_t mode_word = 0;

  // The cases that read inline data or a further operand after it.
  if (body == 0x95003 || body == 0x951E4 || body == 0x9522A) {
    next = o.end() + (body == 0x95003 ? 12 : 8);
  } else if (body == 0x9534D) {
    next = o.end() + 4;
  } else if (body == 0x953D8) {  // a mode word, then the second angle
    mode_word = o.end();
    o.Skip(4);
    if (!o.Next()) return BadOperand(kFamily, c);
    next = o.end();
  }
  if (!o.Usable()) return next;

  // Every operand is resolved by now, the mode word's second angle included.
  const uint32_t a = o[0], b = o[1], q = o[2];
  const uint32_t e = o.end();
  switch (body) {
    case 0x94FB0:
      break;
    case 0x94FCA:
      Copy3(a, b);
      break;
    case 0x95003:  // inline words, not scaled
      Copy3(a, e);
      break;
    case 0x95036:
      guest::Call(ctx, sub_0003C440, {a, b, q});
      break;
    case 0x95077:
      guest::Call(ctx, sub_0003C470, {a, b, q});
      break;
    case 0x950B8:
      guest::Call(ctx, sub_000945E0, {a, b, q});
      break;
    case 0x950F9:
      guest::Call(ctx, sub_000922E0, {a, b, guest::Read32(q)});
      break;
    case 0x9513C:
      guest::Call(ctx, sub_0003C3D0, {a, b, guest::Read32(q)});
      break;
    case 0x9517F:
      guest::Call(ctx, sub_0003C3D0, {a, b, guest::F(-1.0f)});
      break;
    case 0x951B4:
      guest::Call(ctx, sub_000946F0, {a, b});
      break;
    case 0x951E4: {
      const uint32_t u = ScriptAngle(ctx, Real(ctx, guest::ReadF32(e)));
      const uint32_t v = ScriptAngle(ctx, Real(ctx, guest::ReadF32(e + 4)));
      guest::Call(ctx, sub_0009D8C0, {a, u, v});
      break;
    }
    case 0x9522A:
      BandDirection(ctx, a, Real(ctx, guest::ReadF32(e)), Real(ctx, guest::ReadF32(e + 4)));
      break;
    case 0x952A3:
      guest::Call(ctx, sub_0003C4A0, {a, b, q, guest::Read32(o[3])});
      break;
    case 0x952F7:
      guest::Call(ctx, sub_00079D10, {a, b});
      break;
    case 0x95327:
      guest::Call(ctx, sub_00094650, {a});
      break;
    case 0x9534D:  // the variant word goes on unchanged
      Copy3(a, b);
      guest::Call(ctx, sub_00079EA0, {a, q, guest::Read32(e)});
      break;
    case 0x953A7:
      guest::WriteF32(a, static_cast<float>(guest::CallFloat(ctx, sub_000338C0, {b})));
      break;
    case 0x953D8: {
      const uint32_t mode = guest::Read32(mode_word);
      if (mode > 1) break;
      const uint32_t u = ScriptAngle(ctx, LoadF(ctx, b)), v = ScriptAngle(ctx, LoadF(ctx, q));
      guest::Call(ctx, mode == 1 ? sub_0009D8C0 : sub_0009D930, {a, u, v});
      break;
    }
    case 0x95483:
      guest::Call(ctx, sub_0003C520, {a, b, q});
      break;
    case 0x954C4:
      guest::Call(ctx, sub_00079D80, {a, b});
      break;
    case 0x954F4:
      guest::Call(ctx, sub_000ABD50, {a, b});
      break;
  }
  return next;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00094F90) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
