// The node family's random values: a value between two bounds is
// lo + (r x (hi - lo)) x R for a draw r of 0..65535, and the order of the
// draws is part of what a script sees.
#include <bit>

#include "game/floatcmds/group_models.h"
#include "game/floatcmds/node_family.h"
#include "game/random/lcg_random.h"
#include "game/render_device/locals.h"
#include "game/scene/directions.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/wrapping.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::floatcmds {
namespace {

using x87::Real;

constexpr uint32_t kAngleFactor = 0x1419E0;  // K: float angles to binary angles
// Indexed by sub-op minus 24 in 0x9771B, so the order is part of the command format.
constexpr uint32_t kFields[] = {node_field::kPosition, node_field::kScale, node_field::kOrientation,
                                node_field::kScaled};

// Takes exactly one draw per call. A draw of 0 gives lo, and a negative range simply runs
// downwards from lo.
Real Between(X86Context& ctx, Real lo, Real range) {
  return lo + RandomDraw(ctx) * range * Real(ctx, guest::ReadF32(kRandomScale));
}
Real S(const X86Context& ctx) {
  return Real(ctx, guest::ReadF32(kFixedScale));
}
// The inline word already holds float bits, so it is reinterpreted, not converted from an integer.
Real InlineF(const X86Context& ctx, const OperandList& o, uint32_t i) {
  return Real(ctx, std::bit_cast<float>(o.Inline(i)));
}

// 0x99CCE: a random point of a sphere shell around the centre.
void ShellPoint(Command& c, const OperandList& o, int32_t n, uint32_t centre) {
  X86Context& ctx = c.ctx;
  const uint32_t j = o.Inline(0);
  // Inline words 1 and 2 are the radius bounds and 3 to 6 the two pairs of angle bounds; with the
  // node index that makes the 28 bytes the caller steps over.
  const Real rlo = InlineF(ctx, o, 1), rhi = InlineF(ctx, o, 2);
  const Real k(ctx, guest::ReadF32(kAngleFactor));
  int32_t bounds[4];
  for (uint32_t i = 0; i < 4; ++i)
    bounds[i] = crt::TruncateToSigned(ctx, (InlineF(ctx, o, 3 + i) * k).value());
  // The truncation keeps a bound's low 32 bits, so any pair of them can
  // be far apart: the ranges and the sums below wrap, as the guest's do.
  const int32_t da = guest::WrapSub(bounds[1], bounds[0]),
                db = guest::WrapSub(bounds[3], bounds[2]);
  render_device::Locals dir(ctx, 12);
  ForMembers(c.env, n, [&](uint32_t m) {
    // Each member uses three draws in a fixed order: radius, first angle, second angle. Swapping
    // them would change the values a script gets from the same random sequence.
    const Real radius = Between(ctx, rlo, rhi - rlo);
    const int32_t r2 = static_cast<int32_t>(guest::Call(ctx, sub_0001D8D0));
    // The product is formed unsigned so that it wraps, then divided as signed, rounding towards
    // zero. A draw of 32768 over a range of 16384 adds 8192, but over a range of 65536 the product
    // reads as negative and adds -32768.
    const int32_t a =
        guest::WrapAdd(bounds[0], static_cast<int32_t>(static_cast<uint32_t>(r2) * da) / 65536);
    const int32_t r3 = static_cast<int32_t>(guest::Call(ctx, sub_0001D8D0));
    const int32_t b =
        guest::WrapAdd(bounds[2], static_cast<int32_t>(static_cast<uint32_t>(r3) * db) / 65536);
    guest::Call(ctx, sub_0009D8C0, {dir.at(), static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
    const uint32_t matrix = NodeOf(Attached(m), j) + node_field::kLocal;
    for (uint32_t i = 0; i < 3; ++i) {
      // Writes only the translation column, at matrix +12, +28 and +44, so the node's rotation
      // stays as it was.
      guest::WriteF32(matrix + 12 + 16 * i,
                      (LoadF(ctx, centre + 4 * i) + LoadF(ctx, dir.at(4 * i)) * radius).f32());
    }
  });
}

}  // namespace

Real RandomDraw(X86Context& ctx) {
  return Real(ctx, guest::Call(ctx, sub_0001D8D0));
}

uint32_t NodeRandomCommand(Command& c, uint32_t body) {
  // Foreign bodies leave before operands are resolved or numbers drawn, so asking here first has
  // no effect on them.
  if (body != 0x9771B && body != 0x97AC1 && body != 0x9943D && body != 0x99CCE) return kNotMine;
  X86Context& ctx = c.ctx;
  const uint32_t sub_op = c.SubOp();
  OperandList o(c);
  const bool pair = body == 0x9943D || body == 0x99CCE;
  if (!(pair ? o.Pair() : o.Single())) return BadOperand(kNodeFamily, c);
  const int32_t n = static_cast<int32_t>(Load(o[0]));
  switch (body) {
    case 0x9771B: {
      // Also guards the kFields index. A sub-op outside the range uses no draws.
      if (sub_op < 24 || sub_op > 27) return o.end() + 12;
      const uint32_t j = o.Inline(0), field = kFields[sub_op - 24];
      Real lo = InlineF(ctx, o, 1), hi = InlineF(ctx, o, 2);
      if (sub_op == 27) {
        lo = lo * S(ctx);
        hi = hi * S(ctx);
      }
      const Real range = hi - lo;
      // Draws go member by member, with four separate values for each node, one per component.
      ForMembers(c.env, n, [&](uint32_t m) {
        const uint32_t node = NodeOf(Attached(m), j);
        for (uint32_t i = 0; i < 4; ++i)
          guest::WriteF32(node + field + 4 * i, Between(ctx, lo, range).f32());
      });
      return o.end() + 12;
    }
    case 0x97AC1: {
      const uint32_t j = o.Inline(0);
      ForMembers(c.env, n, [&](uint32_t m) {
        // Only the third component of the scaled field is set, with one draw per member. Both
        // bounds are multiplied by S before the range is taken.
        const Real lo = InlineF(ctx, o, 1) * S(ctx);
        const Real r = RandomDraw(ctx);
        const Real range = InlineF(ctx, o, 2) * S(ctx) - lo;
        const Real v = lo + r * range * Real(ctx, guest::ReadF32(kRandomScale));
        guest::WriteF32(NodeOf(Attached(m), j) + node_field::kScaled + 8, v.f32());
      });
      return o.end() + 12;
    }
    case 0x9943D: {
      const uint32_t j = o.Inline(0), w = o.Inline(1);
      uint32_t field = 0;
      // The low half must equal one of these values exactly; a combination such as 192 matches
      // none and the command does nothing. Bits 16 to 18 choose the components, so 0x00050040 sets
      // components 0 and 2 of the position.
      switch (w & 0xFFFF) {
        case 64:
          field = node_field::kPosition;
          break;
        case 128:
          field = node_field::kScale;
          break;
        case 256:
          field = node_field::kScaled;
          break;
      }
      // Zero can stand for no match because none of the three fields starts at offset 0.
      if (field == 0) return o.end() + 16;
      Real lo = InlineF(ctx, o, 2), hi = InlineF(ctx, o, 3);
      if (field == node_field::kScaled) {
        lo = lo * S(ctx);
        hi = hi * S(ctx);
      }
      const Real range = hi - lo;
      // Components are the outer loop, the reverse of 0x9771B: with two members and two
      // components, both members get their first component before either gets its second.
      // Exchanging the loops would hand the draws out differently.
      for (uint32_t comp = 0; comp < 3; ++comp) {
        if ((w >> (16 + comp) & 1) == 0) continue;
        ForMembers(c.env, n, [&](uint32_t m) {
          guest::WriteF32(NodeOf(Attached(m), j) + field + 4 * comp, Between(ctx, lo, range).f32());
        });
      }
      return o.end() + 16;
    }
    default:  // 0x99CCE
      // With an unusable centre no numbers are drawn, so the random sequence does not advance.
      if (Usable(o[1])) ShellPoint(c, o, n, o[1]);
      return o.end() + 28;
  }
}

}  // namespace game::floatcmds
