// Animators on the values of the group's models: item values and colours,
// a float of an item's parameter block, and a node's vectors. A's value is
// the frame count n, B's the member selector; one animator per selected
// value, made in member, node, item order.
#include <bit>

#include "game/camera/camera.h"
#include "game/floatcmds/animators.h"
#include "game/floatcmds/group_models.h"
#include "game/floatcmds/node_family.h"
#include "game/maths/constants.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00092310);  // (dst, src): dst = src x S

namespace game::floatcmds {
namespace {

using namespace animator;
using x87::Real;

constexpr uint32_t kCopyFirst = 1;

Real F(const X86Context& ctx, uint32_t at) {
  return Real(ctx, guest::ReadF32(at));
}

// A FloatRamp of p toward f.
void FloatRamp(X86Context& ctx, uint32_t x, int32_t n, uint32_t p, Real f) {
  guest::Write32(x + 24, n);
  guest::Write32(x + 20, p);
  guest::WriteF32(x + 16, ((f - F(ctx, p)) / Real(ctx, n)).f32());
}

// A VectorRamp of p by the difference d (three floats at a guest address).
void VectorRamp(X86Context& ctx, uint32_t x, int32_t n, uint32_t p, uint32_t d) {
  guest::Write32(x + 32, n);
  guest::Write32(x + 28, p);
  const Real k = F(ctx, maths::kUnit) / Real(ctx, static_cast<float>(n));
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(x + 16 + 4 * i, (F(ctx, d + 4 * i) * k).f32());
}

// 0x9A448 and 0x9A71B: members, nodes and items by selectors.
uint32_t ItemRamps(Command& c, uint32_t body, int32_t n, int32_t members, uint32_t r) {
  X86Context& ctx = c.ctx;
  const int32_t m = static_cast<int32_t>(guest::Read32(r)),
                k = static_cast<int32_t>(guest::Read32(r + 4));
  AnimatorBatch batch(c, body == 0x9A448 ? kFloatRamp : kColourRamp);
  ForMembers(c.env, members, [&](uint32_t member) {
    if (batch.dry()) return;
    guest::Write32(member, guest::Read32(member) | kCopyFirst);
    ForNodes(member, m, [&](uint32_t node) {
      ForItems(node, k, [&](uint32_t it) {
        if (batch.dry()) return;
        const uint32_t x = batch.Next();
        if (x == 0) return;
        const uint32_t values = ItemFirstBlock(it);
        if (body == 0x9A448) {
          FloatRamp(ctx, x, n, values + 12, F(ctx, r + 8));
          return;
        }
        const uint32_t p = values + 4;
        guest::Write32(x + 52, n);
        guest::Write32(x + 48, p);
        for (uint32_t i = 0; i < 4; ++i) {
          const float channel = guest::Read8(p + i);
          guest::WriteF32(x + 16 + 4 * i, channel);
          guest::WriteF32(x + 32 + 4 * i, (static_cast<float>(guest::Read8(r + 8 + i)) - channel) /
                                              static_cast<float>(n));
        }
      });
    });
  });
  return batch.End(r + 12);
}

// 0x9AB93, 0x9AD0D, 0x9C692: a VectorRamp of node j's vector toward t.
uint32_t NodeVectorRamps(Command& c, int32_t n, int32_t members, uint32_t j, uint32_t field,
                         uint32_t t, bool by_helper, uint32_t next) {
  X86Context& ctx = c.ctx;
  render_device::Locals d(ctx, 12);
  AnimatorBatch batch(c, kVectorRamp);
  batch.PerMember(members, [&](uint32_t member, uint32_t x) {
    const uint32_t p = NodeOf(Attached(member), j) + field;
    if (by_helper) {
      guest::Call(ctx, sub_0003C470, {d.at(), t, p});
    } else {
      for (uint32_t i = 0; i < 3; ++i)
        guest::WriteF32(d.at(4 * i), (F(ctx, t + 4 * i) - F(ctx, p + 4 * i)).f32());
    }
    VectorRamp(ctx, x, n, p, d.at());
  });
  return batch.End(next);
}

}  // namespace

uint32_t ModelRampCommand(Command& c, uint32_t body) {
  switch (body) {
    case 0x9A448:
    case 0x9A71B:
    case 0x9B799:
    case 0x9AB93:
    case 0x9AD0D:
    case 0x9C692:
      break;
    default:
      return kNoAnimatorCommand;
  }
  X86Context& ctx = c.ctx;
  const uint32_t sub_op = c.SubOp();
  OperandList o(c);
  if (!o.Pair()) return BadOperand(kAnimatorFamily, c);
  const int32_t n = static_cast<int32_t>(Load(o[0])), members = static_cast<int32_t>(Load(o[1]));
  const uint32_t r = o.end();
  switch (body) {
    case 0x9A448:
    case 0x9A71B:
      return ItemRamps(c, body, n, members, r);
    case 0x9B799: {
      const uint32_t j = guest::Read16(r), k = guest::Read16(r + 2);
      AnimatorBatch batch(c, kFloatRamp);
      ForMembers(c.env, members, [&](uint32_t member) {
        // A member whose node lacks item k is skipped.
        const uint32_t it = ItemOf(NodeOf(Attached(member), j), k);
        if (batch.dry() || it == 0) return;
        const uint32_t x = batch.Next();
        if (x == 0) return;
        FloatRamp(ctx, x, n, ItemParameters(it) + (sub_op == 13 ? 4 : 16), F(ctx, r + 4));
      });
      return batch.End(r + 8);
    }
    case 0x9AB93:
      return NodeVectorRamps(c, n, members, guest::Read32(r),
                             sub_op == 3 ? node_field::kPosition : node_field::kScale, r + 4, false,
                             r + 16);
    case 0x9AD0D: {
      if (!o.Next()) return BadOperand(kAnimatorFamily, c);
      const uint32_t t = o[2], r2 = o.end();
      if (!Usable(t)) return r2 + 4;
      return NodeVectorRamps(c, n, members, guest::Read32(r2),
                             sub_op == 5 ? node_field::kPosition : node_field::kScale, t, false,
                             r2 + 4);
    }
    default: {  // 0x9C692
      if (!o.Next()) return BadOperand(kAnimatorFamily, c);
      const uint32_t j = Load(o[2]);
      if (!o.Next()) return BadOperand(kAnimatorFamily, c);
      const uint32_t t = o[3], r3 = o.end();
      // Only sub-ops 23..25 name a vector.
      if (sub_op < 23 || sub_op > 25 || !Usable(t)) return r3;
      const uint32_t fields[] = {node_field::kPosition, node_field::kScale, node_field::kScaled};
      render_device::Locals scaled(ctx, 12);
      uint32_t target = t;
      if (sub_op == 25) {
        guest::Call(ctx, sub_00092310, {scaled.at(), t});
        target = scaled.at();
      }
      return NodeVectorRamps(c, n, members, j, fields[sub_op - 23], target, true, r3);
    }
  }
}

}  // namespace game::floatcmds
