// The per-frame secondary step of one marked node. The simple mode drives
// the ModelNode's position offset from a damped direction; the full mode
// integrates the state's orientation from the stages' push, limits its
// angles and moves the ModelNode's orientation halfway toward it. The node's
// SceneNode world matrix is only borrowed for the floor test's trial pose.
#include "game/nodeprog/secondary_step.h"
#include "game/angles/angle_vectors.h"
#include "game/maths/axis_letters.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector_helpers.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000BFFD0);  // (v, lo, hi, out): clamp y and z
// The stages, called through their entries with the game's registers.
GUEST_DECLARE(000AC6E0);  // eax frame node, ecx state: frame and inertia
GUEST_DECLARE(000AC8E0);  // edi state; (node, push): jitter
GUEST_DECLARE(000ACA10);  // edi nodes; (state, index, push): spread and axis
GUEST_DECLARE(000ACC80);  // eax index, esi state; (nodes): rest angle
GUEST_DECLARE(000ACDB0);  // (instance, state, nodes, push): collision
GUEST_DECLARE(000ACF80);  // esi state; (node, push): floor
GUEST_DECLARE(000AD170);  // eax index, ecx nodes; (states, push): integrator
GUEST_DECLARE(000AD4A0);  // eax index, ecx nodes, esi state; (push): limits

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;
using render_device::Locals;

constexpr float kOffsetLimit = 0.03f;

// stepPush += stepFrame applied to the goal vector, times `weight`.
void AddGoal(X86Context& ctx, Real weight) {
  Locals locals(ctx, 16);
  guest::Call(ctx, sub_000C0130, {locals.at(), kStepFrame, kGoalVector});
  const Vec3 v = maths::Stored(Scaled(maths::LoadVec3(ctx, locals.at()), weight));
  const Vec3 p = maths::LoadVec3(ctx, kStepPush);
  maths::StoreVec3(kStepPush, {p.x + v.x, p.y + v.y, p.z + v.z});
}

void PushIntoNodeFrame(X86Context& ctx) {
  guest::Call(ctx, sub_000C0130, {kStepPush, kStepFrameInverse, kStepPush});
  guest::Call(ctx, sub_000C0230, {kStepPush, kStepPush, 'x'});
}

void SimpleMode(X86Context& ctx, uint32_t nodes, uint32_t s, uint32_t n) {
  const uint32_t d = DescriptionOf(s);
  const uint32_t dflags = guest::Read32(d);
  const int16_t frame = static_cast<int16_t>(guest::Read16(d + kDescRest));
  guest::Call(ctx, sub_000AC6E0, {},
              {.eax = NodeAt(nodes, NodeInArray(nodes, frame) ? frame : 0), .ecx = s});
  AddGoal(ctx, Fld(ctx, d + kDescGoal));
  PushIntoNodeFrame(ctx);
  guest::Call(ctx, sub_000C0FE0, {kStepPush, 2, kStepPush});

  const uint32_t position = n + model::kModelNodePosition;
  const Real three_quarters(ctx, 0.75f);
  maths::StoreVec3(position, Scaled(maths::LoadVec3(ctx, position), three_quarters));

  const Vec3 p = maths::LoadVec3(ctx, kStepPush), dir = maths::LoadVec3(ctx, s + kDirection);
  maths::StoreVec3(kStepPush, {p.x - dir.x, p.y - dir.y, p.z - dir.z});
  maths::StoreVec3(kStepPush, Scaled(maths::LoadVec3(ctx, kStepPush), Fld(ctx, d + kDescGain)));
  const Vec3 q = maths::LoadVec3(ctx, kStepPush), v = maths::LoadVec3(ctx, s + kVelocity);
  maths::StoreVec3(s + kVelocity, {v.x + q.x, v.y + q.y, v.z + q.z});

  const Real limit = Fld(ctx, d + kDescJitter);
  if ((dflags & kDescSimpleClamp) && !(limit == Fld(ctx, maths::kZero))) {
    guest::Call(ctx, sub_000BFFD0,
                {s + kVelocity, guest::F((-limit).f32()), guest::F(limit.f32()), s + kVelocity});
  }
  maths::StoreVec3(s + kVelocity, Scaled(maths::LoadVec3(ctx, s + kVelocity), Real(ctx, 0.9f)));
  const Vec3 v2 = maths::LoadVec3(ctx, s + kVelocity);
  maths::StoreVec3(s + kDirection, {dir.x + v2.x, dir.y + v2.y, dir.z + v2.z});
  guest::WriteF32(s + kVelocity, 0.0f);
  guest::WriteF32(s + kDirection, 1.0f);

  const Real dy = Fld(ctx, s + kDirection + 4), dz = Fld(ctx, s + kDirection + 8);
  if ((dflags & kDescSimpleDamp) && limit <= maths::Abs(dy) + maths::Abs(dz)) {
    maths::StoreVec3(s + kVelocity, Scaled(maths::LoadVec3(ctx, s + kVelocity), three_quarters));
  } else {
    const Real s1 = Fld(ctx, kLengthScale);
    for (uint32_t k : {1u, 2u}) {
      const uint32_t at = position + 4 * k;
      Real o = (Fld(ctx, at) + (k == 1 ? dy : dz) * s1).Stored();
      if (o < Real(ctx, -kOffsetLimit)) o = Real(ctx, -kOffsetLimit);
      if (o > Real(ctx, kOffsetLimit)) o = Real(ctx, kOffsetLimit);
      Fstp(at, o);
    }
  }
  guest::Call(ctx, sub_000C0030, {WorldOf(n), s + kLastPosition});
}

// With the angle kind, the direction keeps the orientation's angles and a
// further turn or tilt from its w and z.
void AngleKind(X86Context& ctx, uint32_t s) {
  Locals locals(ctx, 80);
  const uint32_t a = locals.at(0), d = locals.at(16), m = locals.at(32);
  guest::Call(ctx, sub_00079D80, {a, s + kOrientation});
  guest::Write32(s + kDirection, guest::Read32(a));
  guest::Write32(s + kDirection + 4, guest::Read32(a + 4));
  const Real w = Fld(ctx, s + kDirection + 12), zero = Fld(ctx, maths::kZero);
  const Real half = Fld(ctx, kHalfTurn);
  if (!(w == zero)) {
    Real t = Fld(ctx, s + kRestAngle);
    if (w < zero) {
      t = maths::Abs(w);
      if (t > half) t = t - Fld(ctx, kFullTurn);
    }
    guest::Write32(d, guest::Read32(s + kDirection + 8));
    Fstp(d + 4, t);
    guest::Write32(d + 12, 0);
    guest::Call(ctx, sub_000ABD50, {d, d});
    guest::Call(ctx, sub_000AC2F0, {s + kOrientation, m});
    guest::Call(ctx, sub_000C0130, {d, m, d});
    const Vec3 o = maths::LoadVec3(ctx, s + kOrientation), dv = maths::LoadVec3(ctx, d);
    maths::StoreVec3(s + kOrientation, {o.x + dv.x, o.y + dv.y, o.z + dv.z});
    guest::Call(ctx, sub_000C0230, {s + kOrientation, s + kOrientation, 'x'});
  } else {
    const Real r = (Fld(ctx, a) + Fld(ctx, s + kDirection + 8)).Stored();
    Real tilt = r, turn = Fld(ctx, a + 4);
    if (r > half) {
      tilt = half + half - r;
      turn = turn + half;
    } else if (r < zero) {
      tilt = -r;
      turn = turn + half;
    }
    Fstp(a, tilt);
    Fstp(a + 4, turn);
    guest::Call(ctx, sub_000ABD50, {s + kOrientation, a});
  }
  Flags(s) |= kOrientationRewritten;
}

void FullMode(X86Context& ctx, uint32_t instance, uint32_t states, uint32_t nodes, uint32_t index) {
  const uint32_t s = states + kStateSize * index, n = NodeAt(nodes, index);
  const uint32_t d = DescriptionOf(s);
  guest::Call(ctx, sub_000AC6E0, {}, {.eax = n, .ecx = s});
  guest::Call(ctx, sub_000AC8E0, {n, kStepPush}, {.edi = s});
  const Real vertical = Fld(ctx, d + kDescVertical), y = Fld(ctx, kStepPush + 4);
  Fstp(kStepPush + 4, (guest::Read32(s + kOptions) & 0x2) ? y + vertical : y - vertical);
  guest::Call(ctx, sub_000ACA10, {s, index, kStepPush}, {.edi = nodes});
  guest::Call(ctx, sub_000ACC80, {nodes}, {.eax = index, .esi = s});
  guest::Call(ctx, sub_000ACDB0, {instance, s, nodes, kStepPush});

  Real goal = Fld(ctx, d + kDescGoal);
  if (guest::Read32(s + kFlags) & kCollisionContact) goal = goal * Fld(ctx, kQuarterWeight);
  AddGoal(ctx, goal);
  PushIntoNodeFrame(ctx);
  guest::Call(ctx, sub_000AD170, {states, kStepPush}, {.eax = index, .ecx = nodes});
  guest::Call(ctx, sub_000AD4A0, {kStepPush}, {.eax = index, .ecx = nodes, .esi = s});
  if (guest::Read32(d) & 0x1) AngleKind(ctx, s);

  // The floor test sees the node in its trial pose; the world matrix is put
  // back afterwards.
  const uint32_t world = WorldOf(n);
  guest::Call(ctx, sub_00032810, {world, kStepSavedWorld});
  {
    Locals locals(ctx, 48);
    guest::Call(ctx, sub_000AC2F0, {s + kOrientation, locals.at()});
    guest::Call(ctx, sub_00032870, {kStepFrameFull, locals.at(), world});
  }
  guest::Call(ctx, sub_000ACF80, {n, kStepPush}, {.esi = s});

  const uint32_t flags = guest::Read32(s + kFlags);
  const uint32_t toward = (flags & kFloorContact)           ? kStepPush
                          : (flags & kOrientationRewritten) ? s + kOrientation
                                                            : 0;
  if (toward != 0) {
    const uint32_t o = n + model::kModelNodeDirection;
    const Vec3 from = maths::LoadVec3(ctx, o), to = maths::LoadVec3(ctx, toward);
    const Real half(ctx, 0.5f);
    maths::StoreVec3(
        o, {from.x + (to.x - from.x).Stored() * half, from.y + (to.y - from.y).Stored() * half,
            from.z + (to.z - from.z).Stored() * half});
  }
  guest::Call(ctx, sub_00032810, {kStepSavedWorld, world});
  guest::Call(ctx, sub_000C0030, {world, s + kLastPosition});
}

}  // namespace

void SecondaryStep(X86Context& ctx, uint32_t instance, uint32_t states, uint32_t nodes,
                   uint32_t index) {
  const uint32_t s = states + kStateSize * index, n = NodeAt(nodes, index);
  guest::At<uint32_t>(n + model::kModelNodeFlags) |= model::kNodeChanged;
  if (DescriptionFlags(s) & (kDescSimpleClamp | kDescSimpleDamp)) {
    SimpleMode(ctx, nodes, s, n);
  } else {
    FullMode(ctx, instance, states, nodes, index);
  }
}

}  // namespace game::nodeprog

// (instance, state array, ModelNode array, index).
GUEST_FUNCTION(000ADD50) {
  game::nodeprog::SecondaryStep(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                                guest::Arg(ctx, 3));
  guest::Return(ctx);
}
