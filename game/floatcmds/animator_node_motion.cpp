// Accelerated motion of a node vector: the whole vector (one VectorAccel,
// its acceleration along the velocity) or chosen axes on their own (one
// FloatAccel each). Inline control words: u16 node j, u16 flags F, i32 axis
// word M. F chooses the vector (0x40 position, else 0x80 scale, else 0x100
// the +52 field) and with 0x100 every velocity and acceleration is
// multiplied by S; an F without any of them moves nothing.
#include <bit>

#include "game/camera/camera.h"
#include "game/floatcmds/animators.h"
#include "game/floatcmds/group_models.h"
#include "game/floatcmds/node_family.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

using namespace animator;
using x87::Real;

constexpr uint32_t kPositionFlag = 0x40, kScaleFlag = 0x80, kScaledFlag = 0x100;
constexpr uint32_t kWholeVector = 7;

Real F(const X86Context& ctx, uint32_t at) {
  return maths::Fld(ctx, at);
}

uint32_t FieldOf(uint32_t flags) {
  if (flags & kPositionFlag) return node_field::kPosition;
  if (flags & kScaleFlag) return node_field::kScale;
  if (flags & kScaledFlag) return node_field::kScaled;
  return 0;
}

struct Control {
  uint32_t j, flags, axes, field;
  explicit Control(uint32_t at)
      : j(guest::Read16(at)),
        flags(guest::Read16(at + 2)),
        axes(guest::Read32(at + 4)),
        field(FieldOf(guest::Read16(at + 2))) {}
  bool scaled() const { return (flags & kScaledFlag) != 0; }
};

// v, times S when the flags ask for it.
float Scaled(X86Context& ctx, const Control& k, Real v) {
  return k.scaled() ? (v * F(ctx, kFixedScale)).f32() : v.f32();
}

// A FloatAccel of each chosen axis of each member's vector, made member by
// member, axis by axis; f(axis, animator) fills its step and delta.
template <class F>
void PerAxis(AnimatorBatch& batch, uint32_t env, int32_t members, int32_t n, const Control& k,
             F f) {
  ForMembers(env, members, [&](uint32_t member) {
    for (uint32_t a = 0; a < 3; ++a) {
      if ((k.axes >> a & 1) == 0) continue;
      const uint32_t x = batch.Next();
      if (x == 0) return;
      guest::Write32(x + 24, NodeOf(Attached(member), k.j) + k.field + 4 * a);
      guest::Write32(x + 28, n);
      f(a, x);
    }
  });
}

// 0x9AE8F and 0x9B1F6 once their values are read: velocity v (three floats
// at a guest address) and acceleration w.
uint32_t Motion(Command& c, int32_t n, int32_t members, const Control& k, uint32_t v, float w,
                uint32_t next) {
  X86Context& ctx = c.ctx;
  if (k.field == 0) return next;
  if ((k.axes & kWholeVector) == kWholeVector) {
    // U = V normalised, times W; a V of no length gives no acceleration.
    render_device::Locals u(ctx, 12);
    guest::Fill(u.at(), 0, 12);
    guest::Call(ctx, sub_0003C400, {u.at(), v});
    guest::Call(ctx, sub_0003C3D0, {u.at(), u.at(), std::bit_cast<uint32_t>(w)});
    AnimatorBatch batch(c, kVectorAccel);
    batch.PerMember(members, [&](uint32_t member, uint32_t x) {
      guest::Write32(x + 44, n);
      guest::Write32(x + 40, NodeOf(Attached(member), k.j) + k.field);
      for (uint32_t i = 0; i < 3; ++i) {
        guest::WriteF32(x + 16 + 4 * i, Scaled(ctx, k, F(ctx, v + 4 * i)));
        guest::WriteF32(x + 28 + 4 * i, Scaled(ctx, k, F(ctx, u.at(4 * i))));
      }
    });
    return batch.End(next);
  }
  AnimatorBatch batch(c, kFloatAccel);
  PerAxis(batch, c.env, members, n, k, [&](uint32_t a, uint32_t x) {
    guest::WriteF32(x + 16, Scaled(ctx, k, F(ctx, v + 4 * a)));
    guest::WriteF32(x + 20, Scaled(ctx, k, Real(ctx, w)));
  });
  return batch.End(next);
}

// 0x9BBD4: each chosen axis with a velocity drawn in lo..hi and an
// acceleration in the ratio e : lo.
uint32_t RandomAxes(Command& c, int32_t n, int32_t members, const Control& k, float lo_f,
                    float hi_f, float e_f, uint32_t next) {
  X86Context& ctx = c.ctx;
  if (k.field == 0) return next;
  const Real lo(ctx, lo_f), hi(ctx, hi_f), e(ctx, e_f);
  AnimatorBatch batch(c, kFloatAccel);
  PerAxis(batch, c.env, members, n, k, [&](uint32_t, uint32_t x) {
    const Real r = RandomDraw(ctx);
    const Real v = (lo + (hi - lo) * r * F(ctx, kRandomScale)).Stored();
    const Real accel = lo == F(ctx, maths::kZero) ? e : v / lo * e;
    if (k.scaled()) {
      const float s = guest::ReadF32(kFixedScale);
      guest::WriteF32(x + 16, v.f32() * s);
      guest::WriteF32(x + 20, (accel * Real(ctx, s)).f32());
    } else {
      guest::WriteF32(x + 16, v.f32());
      guest::WriteF32(x + 20, accel.f32());
    }
  });
  return batch.End(next);
}

}  // namespace

uint32_t NodeMotionCommand(Command& c, uint32_t body) {
  if (body != 0x9AE8F && body != 0x9B1F6 && body != 0x9BBD4) return kNoAnimatorCommand;
  X86Context& ctx = c.ctx;
  OperandList o(c);
  if (!o.Pair()) return BadOperand(kAnimatorFamily, c);
  const int32_t n = static_cast<int32_t>(Load(o[0])), members = static_cast<int32_t>(Load(o[1]));
  const uint32_t r = o.end();
  if (body == 0x9AE8F) {
    return Motion(c, n, members, Control(r), r + 8, guest::ReadF32(r + 20), r + 24);
  }
  if (body == 0x9B1F6) {
    // V's floats are taken before W is resolved: both may use one temp.
    if (!o.Next()) return BadOperand(kAnimatorFamily, c);
    render_device::Locals v(ctx, 12);
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(v.at(4 * i), Load(o[2] + 4 * i));
    if (!o.Next()) return BadOperand(kAnimatorFamily, c);
    const float w = std::bit_cast<float>(Load(o[3]));
    const uint32_t r3 = o.end();
    return Motion(c, n, members, Control(r3), v.at(), w, r3 + 8);
  }
  o.Skip(8);
  float values[3];
  for (int i = 0; i < 3; ++i) {
    if (!o.Next()) return BadOperand(kAnimatorFamily, c);
    values[i] = std::bit_cast<float>(Load(o[2 + i]));
  }
  return RandomAxes(c, n, members, Control(r), values[0], values[1], values[2], o.end());
}

}  // namespace game::floatcmds
