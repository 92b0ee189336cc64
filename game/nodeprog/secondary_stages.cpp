// The stages of a node's secondary step, in the order the step calls them:
// the node's frame and inertia, jitter, spread and axis pushes, the rest
// angle, the collision push, the floor push and the orientation integrator.
// Each works on one node's state S, its description D and its ModelNode N;
// the work area is shared and rewritten by every node's step.
#include "game/angles/angle_vectors.h"
#include "game/camera/camera.h"
#include "game/maths/axis_letters.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "game/maths/vector_helpers.h"
#include "game/model/collision/shape_records.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/secondary_step.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000BFF40);  // (v, lo, hi, out): clamp

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;
using render_device::Locals;

void ClearTranslation(uint32_t m) {
  guest::WriteF32(m + 12, 0.0f);
  guest::WriteF32(m + 28, 0.0f);
  guest::WriteF32(m + 44, 0.0f);
}

Vec3 Translation(const X86Context& ctx, uint32_t m) {
  return {Fld(ctx, m + 12), Fld(ctx, m + 28), Fld(ctx, m + 44)};
}

Real Literal(const X86Context& ctx, float v) {
  return Real(ctx, v);
}

void AddScaled(const X86Context& ctx, uint32_t to, Real s, const Vec3& v) {
  const Vec3 t = maths::LoadVec3(ctx, to);
  maths::StoreVec3(to, {t.x + s * v.x, t.y + s * v.y, t.z + s * v.z});
}

}  // namespace

// Must run before the node's stages that read kStepFrame or its inverse. The work area is shared,
// so until then it still holds the frame of the node stepped before.
void FrameAndInertia(X86Context& ctx, uint32_t frame_node, uint32_t s) {
  const uint32_t d = DescriptionOf(s);
  const uint32_t parent = guest::Read32(s + kParentNode);
  const uint32_t local = frame_node + model::kModelNodeBind;
  if (parent != 0) {
    guest::Call(ctx, sub_00032870, {parent + kSceneWorld, local, kStepFrame});
  } else {
    guest::Call(ctx, sub_00032810, {local, kStepFrame});
  }
  guest::Call(ctx, sub_000329C0, {kStepFrame, kStepFrameInverse});
  // The full copy has to be taken before the translations are cleared; the cleared pair then
  // serves for turning directions.
  guest::Call(ctx, sub_00032810, {kStepFrame, kStepFrameFull});
  ClearTranslation(kStepFrame);
  ClearTranslation(kStepFrameInverse);

  guest::Call(ctx, sub_000C0030, {WorldOf(frame_node), kStepPosition});
  const Vec3 last = maths::LoadVec3(ctx, s + kLastPosition);
  const Vec3 at = maths::LoadVec3(ctx, kStepPosition);
  // The delta points from the present place back to the last one: a node that moved 2 along x gets
  // -2, so it lags behind its motion.
  maths::StoreVec3(kStepDelta, {last.x - at.x, last.y - at.y, last.z - at.z});

  // In this mode the push also carries the stored velocity. A steady delta of 1 gives a push of 1,
  // then 1.4, and settles at 3 with the velocity at 2. IntegrateOrientation writes the same
  // velocity field in its own velocity mode.
  if (guest::Read32(d) & kDescInertiaMode) {
    const Vec3 delta = maths::LoadVec3(ctx, kStepDelta), v = maths::LoadVec3(ctx, s + kVelocity);
    maths::StoreVec3(kStepPush, {delta.x + v.x, delta.y + v.y, delta.z + v.z});
    const Vec3 push = maths::LoadVec3(ctx, kStepPush);
    const Real k = Literal(ctx, 0.4f);
    maths::StoreVec3(s + kVelocity, {k * (v.x + push.x), k * (v.y + push.y), k * (v.z + push.z)});
  } else {
    for (uint32_t i = 0; i < 16; i += 4)
      guest::Write32(kStepPush + i, guest::Read32(kStepDelta + i));
  }
  const Real gain = Fld(ctx, d + kDescInertia) * Fld(ctx, kInertiaScale);
  const Vec3 push = maths::LoadVec3(ctx, kStepPush);
  maths::StoreVec3(kStepPush, {push.x * gain, push.y * gain, push.z * gain});
}

void JitterPush(X86Context& ctx, uint32_t s, uint32_t n, uint32_t push) {
  if (!(guest::Read32(s + kOptions) & 0x1)) return;
  const uint32_t d = DescriptionOf(s);
  const int16_t index = static_cast<int16_t>(guest::Read16(s + kJitterIndex));
  // The index counts 16-byte vectors over all groups, four to a group: vector 3 of group 2 is
  // index 11, at byte 176.
  const uint32_t j = kJitterVectors + 16 * static_cast<int32_t>(index);
  Locals locals(ctx, 32);
  const uint32_t u = locals.at(0), facing = locals.at(16);
  if (guest::Call(ctx, sub_000C0230, {u, j, 'x'}) == 0) return;  // no jitter this frame
  guest::Call(ctx, sub_000C0130, {facing, kStepFrame, n + model::kModelNodeDirection});
  const Real one = Fld(ctx, maths::kUnit), k = Fld(ctx, kQuarterWeight);
  const Real c = maths::Dot(maths::LoadVec3(ctx, facing), maths::LoadVec3(ctx, u));
  // For unit vectors, c = 1 gives a first factor of 1 and c = -1 gives 1 + 2k, so the weight
  // depends on how far the jitter runs against the node's direction.
  const Real g = (one - k * (c - one)) *
                 (k * (Fld(ctx, d + kDescGoal) + Fld(ctx, d + kDescVertical))) *
                 Fld(ctx, d + kDescJitter);
  AddScaled(ctx, push, g, maths::LoadVec3(ctx, j));
}

void SpreadAndAxisPush(X86Context& ctx, uint32_t nodes, uint32_t s, uint32_t index, uint32_t push) {
  const uint32_t d = DescriptionOf(s);
  const uint32_t flags = guest::Read32(d);
  const Vec3 own = Translation(ctx, WorldOf(NodeAt(nodes, index)));
  if (flags & kDescSpread) {
    // Both nodes must lie in the array, otherwise there is no midpoint and the push stays as it
    // is. With the midpoint at x = 1 and the node at x = 3, the push gains 1.5.
    const uint8_t first = guest::Read8(d + kDescNodes), second = guest::Read8(d + kDescNodes + 1);
    if (NodeInArray(nodes, first) && NodeInArray(nodes, second)) {
      const Vec3 a = Translation(ctx, WorldOf(NodeAt(nodes, first)));
      const Vec3 b = Translation(ctx, WorldOf(NodeAt(nodes, second)));
      const Real h = Literal(ctx, 0.5f);
      const Vec3 m{(a.x + b.x) * h, (a.y + b.y) * h, (a.z + b.z) * h};
      AddScaled(ctx, push, Literal(ctx, 0.75f), {own.x - m.x, own.y - m.y, own.z - m.z});
    }
  }
  // The 16-bit read covers both node bytes at once, so this push needs the two to be zero.
  if ((flags & kDescAxisPush) && guest::Read16(d + kDescNodes) == 0) {
    Locals locals(ctx, 16);
    guest::Call(ctx, sub_000BFEA0, {WorldOf(NodeAt(nodes, index)), 'y', locals.at()});
    AddScaled(ctx, push, Fld(ctx, s + kParams), maths::LoadVec3(ctx, locals.at()));
  }
}

void RestAngleOnce(X86Context& ctx, uint32_t nodes, uint32_t s, uint32_t index) {
  if (!(guest::Read32(s + kFlags) & kOnceRestAngle)) return;
  const uint32_t d = DescriptionOf(s);
  const int16_t r = static_cast<int16_t>(guest::Read16(d + kDescRest));
  // The sign tells two uses apart: a negative value is an angle with its sign turned, so -200
  // means 200 degrees and wraps to -160, while zero or more is a node index.
  if (r < 0) {
    Real a(ctx, static_cast<double>(-static_cast<int32_t>(r)));
    if (a > Fld(ctx, kHalfTurn)) a = a - Fld(ctx, kFullTurn);
    Fstp(s + kRestAngle, a);
  } else if (NodeInArray(nodes, r)) {
    Locals locals(ctx, 32);
    const uint32_t v = locals.at(0), angles = locals.at(16);
    const Vec3 to = Translation(ctx, WorldOf(NodeAt(nodes, r)));
    const Vec3 from = Translation(ctx, WorldOf(NodeAt(nodes, index)));
    maths::StoreVec3(v, {to.x - from.x, to.y - from.y, to.z - from.z});
    guest::Call(ctx, sub_000C0230, {v, v, 'x'});
    guest::Call(ctx, sub_000C0130, {v, kStepFrameInverse, v});
    guest::Call(ctx, sub_00079D80, {angles, v});
    guest::Write32(s + kRestAngle, guest::Read32(angles + 4));
  }
  // The bit is cleared even when the index lay outside the array; the old rest angle then stays.
  Flags(s) &= ~kOnceRestAngle;
}

void CollisionPush(X86Context& ctx, uint32_t instance, uint32_t s, uint32_t push) {
  const uint32_t set = guest::Read32(instance + model::kInstanceShapes);
  // These early returns leave the contact flag as it was; it is set or cleared only by going
  // through the links.
  if (set == 0 || !(guest::Read32(s + kFlags) & kShapeLinked)) return;
  // Without a caller record its word counts as none of the bits.
  const uint32_t caller = guest::Read32(kCaller);
  const uint32_t caller_word = caller != 0 ? guest::Read32(caller + kCallerCollision) : 0;
  if ((caller_word & 0x30000) && !(caller_word & 0x8000000)) return;
  for (uint32_t k = 0; k < kLinkCount; ++k) {
    const int16_t link = Link(s, k);
    // A negative link ends the list, so links must be packed from the front. The first one with
    // hits decides the push, and those after it are not tested.
    if (link < 0) break;
    const uint32_t hits = guest::Call(ctx, sub_00072250,
                                      {set, static_cast<uint32_t>(link), 0x4000, 0, kShapeSetList});
    if (hits == 0) continue;
    guest::Call(ctx, sub_0006FAE0, {kShapeSetList});
    const Real length(ctx, guest::CallFloat(ctx, sub_000338C0, {kContactVector}));
    const Real l = length * Fld(ctx, kInertiaScale);
    Locals locals(ctx, 48);
    const uint32_t v = locals.at(0), angles = locals.at(16), dir = locals.at(32);
    guest::Call(ctx, sub_000C0130, {v, kStepFrame, kContactVector});
    guest::Call(ctx, sub_0003C400, {v, v});
    guest::Call(ctx, sub_00079D80, {angles, v});
    // Without kShapeMarked only the tilt comes from the contact and the turn is the stored rest
    // angle, which RestAngleOnce must have settled before.
    if (!(guest::Read32(s + kFlags) & kShapeMarked))
      guest::Write32(angles + 4, guest::Read32(s + kRestAngle));
    guest::Call(ctx, sub_000ABD50, {dir, angles});
    guest::Call(ctx, sub_000C0130, {dir, kStepFrame, dir});
    const Vec3 dv = maths::LoadVec3(ctx, dir);
    // The push is replaced, not added to, so a contact discards what the buffer held.
    maths::StoreVec3(push, {l * dv.x, l * dv.y, l * dv.z});
    Flags(s) |= kCollisionContact;
    return;
  }
  Flags(s) &= ~kCollisionContact;
}

void FloorPush(X86Context& ctx, uint32_t s, uint32_t n, uint32_t push) {
  if (!(DescriptionFlags(s) & kDescFloor)) return;
  constexpr uint32_t kFlatLimit = 0x148EB0, kTiltFactor = 0x148EA0, kTiltOffset = 0x148DA0;
  constexpr uint32_t kTiltGain = 0x148EA8, kTiltMaximum = 0x14125C;
  const uint32_t w = WorldOf(n);
  const maths::Matrix34 b(ctx, w);
  const Real reach = Literal(ctx, 1.5f);
  const Vec3 base = Translation(ctx, w);
  // The first column of the matrix is the node's x axis, so the tip lies 1.5 along it from the
  // base.
  const Vec3 tip{(b[0] * reach + b[3]).Stored(), (b[4] * reach + b[7]).Stored(),
                 (b[8] * reach + b[11]).Stored()};
  Real f = Fld(ctx, kCallerHeight);
  // A node already in contact is tested against a floor raised by kQuarterWeight, so it does not
  // flicker in and out of contact near the edge.
  if (guest::Read32(s + kFlags) & kFloorContact) f = f + Fld(ctx, kQuarterWeight);
  if (!(f > tip.y) && !(f > base.y)) {
    Flags(s) &= ~kFloorContact;
    return;
  }
  const Real zero = Fld(ctx, maths::kZero);
  // The y part comes to f - base.y: with the base at 2, the tip at 0.5 and the floor at 1 it is
  // -1. With the base under the floor it would be positive and is cut to 0. Doubling x and z
  // flattens the direction.
  Vec3 h{(tip.x - base.x) + (tip.x - base.x), (tip.y - base.y) + (f - tip.y),
         (tip.z - base.z) + (tip.z - base.z)};
  if (h.y > zero) h.y = zero;
  h = maths::Stored(h);
  Locals locals(ctx, 32);
  // An almost vertical node has too little horizontal extent to give a heading, so the tilt comes
  // from the tip's distance to the floor, up to a maximum, and the turn from the rest angle.
  if (maths::Abs(h.x) + maths::Abs(h.z) < Real(ctx, guest::ReadF64(kFlatLimit))) {
    Real t = maths::Abs(((f - tip.y) * Fld(ctx, kTiltGain)).Stored()) *
                 Real(ctx, guest::ReadF64(kTiltFactor)) +
             Real(ctx, guest::ReadF64(kTiltOffset));
    if (t > Fld(ctx, kTiltMaximum)) t = Fld(ctx, kTiltMaximum);
    const uint32_t angles = locals.at();
    Fstp(angles, t);
    guest::Write32(angles + 4, guest::Read32(s + kRestAngle));
    guest::Write32(angles + 8, 0);
    guest::Write32(angles + 12, 0);
    guest::Call(ctx, sub_000ABD50, {push, angles});
  } else {
    const uint32_t v = locals.at();
    maths::StoreVec3(v, h);
    guest::Call(ctx, sub_000C0230, {v, v, 'x'});
    guest::Call(ctx, sub_000C0130, {push, kStepFrameInverse, v});
  }
  Flags(s) |= kFloorContact;
}

void IntegrateOrientation(X86Context& ctx, uint32_t nodes, uint32_t states, uint32_t index,
                          uint32_t push) {
  const uint32_t s = states + kStateSize * index;
  const uint32_t d = DescriptionOf(s);
  const uint32_t dflags = guest::Read32(d), options = guest::Read32(s + kOptions);
  Flags(s) |= kOrientationRewritten;
  // The orientation is rebuilt from the stored angles before o is read below, so in this kind each
  // step starts from them and not from the last result.
  if ((dflags & kDescAngleKind) == 1) {
    guest::Call(ctx, sub_000ABD50, {s + kOrientation, s + kDirection});
    guest::WriteF32(s + kOrientation + 12, 0.0f);
  }
  const Vec3 p = maths::LoadVec3(ctx, push), o = maths::LoadVec3(ctx, s + kOrientation);
  const Real half = Literal(ctx, 0.5f);
  // (p + o) / 2 - o is half the gap between push and orientation. With the default gain of 0.125,
  // a gap of 1 gives a step of 0.0625.
  maths::StoreVec3(kStepTemp,
                   {(p.x + o.x) * half - o.x, (p.y + o.y) * half - o.y, (p.z + o.z) * half - o.z});
  const bool velocity_mode = dflags & kDescVelocityMode;
  const Real gain = velocity_mode ? Fld(ctx, d + kDescGain) : Literal(ctx, 0.125f);
  const Vec3 q0 = maths::LoadVec3(ctx, kStepTemp);
  maths::StoreVec3(kStepTemp, {q0.x * gain, q0.y * gain, q0.z * gain});
  // Option 0x20 holds the step within 0.0625 either way, so at the default gain a gap of 2 moves
  // no further than a gap of 1.
  if (options & 0x20)
    guest::Call(ctx, sub_000BFF40, {kStepTemp, guest::F(-0.0625f), guest::F(0.0625f), kStepTemp});
  const Vec3 q = maths::LoadVec3(ctx, kStepTemp);
  // The step feeds a velocity that is damped before use: from rest, a step of 0.1 moves the
  // orientation by 0.09. With no further step the motion runs on and fades. This mode returns
  // before the coupling below.
  if (velocity_mode) {
    const Vec3 v = maths::LoadVec3(ctx, s + kVelocity);
    const Vec3 added = maths::Stored(Vec3{v.x + q.x, v.y + q.y, v.z + q.z});
    const Real damping = Literal(ctx, 0.9f);
    const Vec3 damped =
        maths::Stored(Vec3{added.x * damping, added.y * damping, added.z * damping});
    maths::StoreVec3(s + kVelocity, damped);
    maths::StoreVec3(s + kOrientation, {o.x + damped.x, o.y + damped.y, o.z + damped.z});
    return;
  }
  maths::StoreVec3(s + kOrientation, {o.x + q.x, o.y + q.y, o.z + q.z});
  // Option 0x10 couples a second node, named by the third short: its state orientation moves a
  // sixteenth of the way toward this node's direction. An index outside the array couples nothing.
  if (options & 0x10) {
    const int16_t other = static_cast<int16_t>(guest::Read16(s + kShorts + 4));
    if (!NodeInArray(nodes, other)) return;
    const uint32_t os = states + kStateSize * other;
    const Vec3 target = maths::LoadVec3(ctx, NodeAt(nodes, index) + model::kModelNodeDirection);
    const Vec3 oo = maths::LoadVec3(ctx, os + kOrientation);
    AddScaled(ctx, os + kOrientation, Literal(ctx, 0.0625f),
              maths::Stored(Vec3{target.x - oo.x, target.y - oo.y, target.z - oo.z}));
  }
}

}  // namespace game::nodeprog

using namespace game::nodeprog;

// eax = frame ModelNode, ecx = state.
GUEST_FUNCTION(000AC6E0) {
  FrameAndInertia(ctx, ctx.eax, ctx.ecx);
  guest::Return(ctx);
}
// edi = state; (node, push).
GUEST_FUNCTION(000AC8E0) {
  const uint32_t s = ctx.edi, n = guest::Arg(ctx, 0), push = guest::Arg(ctx, 1);
  JitterPush(ctx, s, n, push);
  guest::Return(ctx);
}
// edi = ModelNode array; (state, index, push).
GUEST_FUNCTION(000ACA10) {
  const uint32_t s = guest::Arg(ctx, 0), index = guest::Arg(ctx, 1), push = guest::Arg(ctx, 2);
  SpreadAndAxisPush(ctx, ctx.edi, s, index, push);
  guest::Return(ctx);
}
// eax = index, esi = state; (ModelNode array).
GUEST_FUNCTION(000ACC80) {
  const uint32_t nodes = guest::Arg(ctx, 0);
  RestAngleOnce(ctx, nodes, ctx.esi, ctx.eax);
  guest::Return(ctx);
}
// (instance, state, ModelNode array, push).
GUEST_FUNCTION(000ACDB0) {
  // Argument 2, the ModelNode array, belongs to the call but is not read, so push stays at
  // argument 3.
  const uint32_t instance = guest::Arg(ctx, 0), s = guest::Arg(ctx, 1), push = guest::Arg(ctx, 3);
  CollisionPush(ctx, instance, s, push);
  guest::Return(ctx);
}
// esi = state; (node, push).
GUEST_FUNCTION(000ACF80) {
  const uint32_t n = guest::Arg(ctx, 0), push = guest::Arg(ctx, 1);
  FloorPush(ctx, ctx.esi, n, push);
  guest::Return(ctx);
}
// eax = index, ecx = ModelNode array; (state array, push).
GUEST_FUNCTION(000AD170) {
  const uint32_t states = guest::Arg(ctx, 0), push = guest::Arg(ctx, 1);
  // The function takes the ModelNode array before the state array. Both are plain 32-bit
  // addresses, so swapping them would still compile.
  IntegrateOrientation(ctx, ctx.ecx, states, ctx.eax, push);
  guest::Return(ctx);
}
