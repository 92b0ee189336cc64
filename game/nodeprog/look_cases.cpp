// The look, floor, height and aim cases of the node programs: the cases that
// work with world positions and matrices. Two looks turn the node toward the
// camera or a target scene node, the floor case keeps a point ahead of the
// node above the caller's height, the height cases move position y from the
// tilt of the goal direction, and the aim builds the node's direction, or its
// local matrix, from the target's angles.
#include "game/angles/angle_vectors.h"
#include "game/camera/camera.h"
#include "game/maths/axis_letters.h"
#include "game/maths/constants.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector_helpers.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/interpreter.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000BFE80);  // (v) = (0, 1, 0, 0)
GUEST_DECLARE(000C0050);  // (matrix): translation cleared
GUEST_DECLARE(000C0060);  // (vector, matrix): translation set
GUEST_DECLARE(000C0360);  // (out, v): angles of a direction
GUEST_DECLARE(000C03E0);  // (out, angles): direction from angles

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;
using render_device::Locals;

constexpr uint32_t kRollFactor = 0x142B2C;
constexpr uint32_t kGain4 = 0x142A90, kGain8 = 0x142688;
constexpr uint32_t kLowElevation = 0x148EE0, kHighElevation = 0x148EE4;
constexpr uint32_t kSlopeThreshold = 0x148EE8, kSlopeLimit = 0x148ED8;  // doubles
constexpr uint32_t kHeightNegative = 0x148EB8, kHeightGain = 0x148EBC;
constexpr uint32_t kHeightEasing = 0x140BF8;
constexpr uint32_t kAimGain = 0x141AD8, kAimAngleFactor = 0x148EC0, kAimLow = 0x148ED0;
constexpr uint32_t kTurnLow = 0x148A30;
constexpr uint32_t kCallerStatus = 292, kCallerAngleOffset = 412;
constexpr uint32_t kSetAtOnce = 0x40000000;
constexpr uint32_t kReferenceCaptured = 0x200000, kLookGoal = 0x4000000;
constexpr uint32_t kOrient = model::kModelNodeDirection;
constexpr uint32_t kLocal = model::kModelNodeBind;

// Shared frame and vector helpers of the cases. It keeps references to the run and its context, so
// a case object must not outlive its ProgramRun.
class Case {
 public:
  explicit Case(ProgramRun& run) : run_(run), ctx_(run.ctx) {}

 protected:
  Real Z() const { return Fld(ctx_, maths::kZero); }
  Real One() const { return Fld(ctx_, maths::kUnit); }
  Real Half() const { return Fld(ctx_, kHalfTurn); }
  bool Active() const { return guest::Read32(run_.self) & 0x1; }
  uint32_t O() const { return run_.self + kOrient; }
  uint32_t SceneWorld(uint32_t node) const {
    return guest::Read32(node + model::kModelNodeScene) + kSceneWorld;
  }
  // out = (parent's world matrix) x the node's local matrix.
  void ParentFrame(uint32_t out) {
    // The parent scene node is the one RefreshTransforms recorded in the state. Without one, the
    // 48 bytes of the local matrix are the whole frame.
    const uint32_t parent = guest::Read32(run_.state + kParentNode);
    if (parent != 0) {
      guest::Call(ctx_, sub_00032870, {parent + kSceneWorld, run_.self + kLocal, out});
    } else {
      for (uint32_t k = 0; k < 48; k += 4)
        guest::Write32(out + k, guest::Read32(run_.self + kLocal + k));
    }
  }
  void Normalise(uint32_t v, char axis) { guest::Call(ctx_, sub_000C0230, {v, v, uint32_t(axis)}); }
  void Apply(uint32_t v, uint32_t m) { guest::Call(ctx_, sub_000C0130, {v, m, v}); }
  // Inverts in place and then drops the translation, so the result turns directions into the frame
  // and does not suit points.
  void InvertWithoutTranslation(uint32_t m) {
    guest::Call(ctx_, sub_000329C0, {m, m});
    guest::Call(ctx_, sub_000C0050, {m});
  }
  // Three (or four) floats at `at` moved by (to - at) x f.
  void Approach(uint32_t at, uint32_t to, Real f, uint32_t count = 3) {
    // k counts bytes. A count of 3 leaves the roll at +12 alone. With f = 0.25 a value at 0
    // heading for 1 goes to 0.25, then 0.4375.
    for (uint32_t k = 0; k < 4 * count; k += 4) {
      const Real a = Fld(ctx_, at + k);
      Fstp(at + k, a + (Fld(ctx_, to + k) - a).Stored() * f);
    }
  }
  // The look point: the camera's eye, or the target scene node's place.
  void LookPoint(uint32_t out) {
    const uint32_t target = guest::Read32(run_.state + kTargetNode);
    // Bit 0 of the global option mask makes the camera win even when the state has a target node.
    if ((guest::Read32(kOptionMask) & 0x1) || target == 0) {
      const uint32_t view = guest::Call(ctx_, sub_0003E210, {0});
      guest::Call(ctx_, sub_00013350, {view, out});
    } else {
      guest::Call(ctx_, sub_000C0030, {target + kSceneWorld, out});
    }
  }
  // a = L - P, normalised with `axis` for zero.
  void TowardLookPoint(uint32_t a, char axis) {
    Locals p(ctx_, 16);
    LookPoint(a);
    guest::Call(ctx_, sub_000C0030, {SceneWorld(run_.self), p.at()});
    const Vec3 l = maths::LoadVec3(ctx_, a), q = maths::LoadVec3(ctx_, p.at());
    maths::StoreVec3(a, {l.x - q.x, l.y - q.y, l.z - q.z});
    Normalise(a, axis);
  }
  uint32_t Caller(uint32_t offset) const {
    const uint32_t caller = guest::Read32(kCaller);
    return caller ? guest::Read32(caller + offset) : 0;
  }

  ProgramRun& run_;
  X86Context& ctx_;
};

class Look : public Case {
 public:
  using Case::Case;
  void Run() {
    const uint32_t t = run_.T();
    if (!Active() || t == 0) return;
    Locals locals(ctx_, 128);
    const uint32_t a = locals.at(0), u = locals.at(16), q = locals.at(32), q2 = locals.at(80);
    TowardLookPoint(a, 'y');
    // The inverse of the node's frame under t turns the y axis into that frame. u then holds this
    // up direction and, in its fourth float, a roll.
    guest::Call(ctx_, sub_00032870, {SceneWorld(t), run_.self + kLocal, q});
    InvertWithoutTranslation(q);
    guest::Call(ctx_, sub_000BFE80, {u});
    Apply(u, q);
    Fstp(u + 12, run_.F(run_.self + 48) * Fld(ctx_, kRollFactor));
    // q is reused: the matrix built from u replaces the inverse. q2 brings the look direction into
    // that upright frame before its angles are taken.
    guest::Call(ctx_, sub_000AC2F0, {u, q});
    guest::Call(ctx_, sub_00032870, {SceneWorld(t), q, q2});
    InvertWithoutTranslation(q2);
    Apply(a, q2);
    guest::Call(ctx_, sub_000C0360, {a, a});

    const Real a1 = Fld(ctx_, a + 4);
    Real e = a1;
    const int32_t offset = static_cast<int32_t>(Caller(kCallerAngleOffset));
    // With the first short zero and the caller's offset within 4095 either way, a large turn gives
    // a roll in proportion to what is left up to the limit on its side, falling to zero at the
    // limit. Otherwise the roll is the turn itself, or 85 or -85 beyond the two bounds.
    if (guest::Read16(run_.state + kShorts) == 0 && offset <= 4095 && offset >= -4095 &&
        maths::Abs(a1) > Real(ctx_, guest::ReadF64(kSlopeThreshold))) {
      const Real limit = a1 < Z() ? Fld(ctx_, kTurnLow) : Half();
      e = (limit - a1) * Fld(ctx_, kEase2);
    } else if (a1 > Fld(ctx_, kHighElevation)) {
      e = Real(ctx_, 85.0f);
    } else if (a1 < Fld(ctx_, kLowElevation)) {
      e = Real(ctx_, -85.0f);
    }
    const Real slope_limit(ctx_, guest::ReadF64(kSlopeLimit));
    // s is 1 up to the limit and limit / |a1| past it, so an angle of twice the limit gives 0.5.
    const Real s = maths::Abs(a1) <= slope_limit ? Real(ctx_, 1.0f) : slope_limit / maths::Abs(a1);

    Fstp(a, Fld(ctx_, a) * Fld(ctx_, kGain4));
    guest::WriteF32(a + 4, 0.0f);
    guest::Call(ctx_, sub_000C03E0, {a, a});
    const Vec3 d = maths::LoadVec3(ctx_, a), uv = maths::LoadVec3(ctx_, u);
    maths::StoreVec3(
        a, {(d.x * s).Stored() + uv.x, (d.y * s).Stored() + uv.y, (d.z * s).Stored() + uv.z});
    Normalise(a, 'x');
    Fstp(a + 12, e);
    const Real half(ctx_, 0.5f);
    // All four floats are averaged with the goal vector: e = 85 against a goal roll of 0 gives
    // 42.5. A node at roll 0 then eases to 10.625, unless the caller wants the result at once.
    for (uint32_t k = 0; k < 16; k += 4)
      Fstp(a + k, (Fld(ctx_, a + k) + Fld(ctx_, kGoalVector + k)) * half);
    if (Caller(kCallerStatus) & kSetAtOnce) {
      for (uint32_t k = 0; k < 16; k += 4) guest::Write32(O() + k, guest::Read32(a + k));
    } else {
      Approach(O(), a, Real(ctx_, 0.25f), 4);
    }
  }
};

class LookLimited : public Case {
 public:
  using Case::Case;
  void Run() {
    if (!Active()) {
      if (!(guest::Read32(run_.state + kOptions) & 0x80))
        Approach(O(), run_.state + kDirection, Real(ctx_, 0.5f));
      return;
    }
    if (Flags(run_.state) & kLookGoal) return Approach(O(), kGoalVector, Real(ctx_, 0.75f));
    Locals locals(ctx_, 64);
    const uint32_t a = locals.at(0), q = locals.at(16);
    TowardLookPoint(a, 'x');
    ParentFrame(q);
    InvertWithoutTranslation(q);
    Apply(a, q);
    const Vec3 v = maths::LoadVec3(ctx_, a), g = maths::LoadVec3(ctx_, kGoalVector);
    const Real half(ctx_, 0.5f);
    maths::StoreVec3(a, {(v.x + g.x) * half, (v.y + g.y) * half, (v.z + g.z) * half});
    Normalise(a, 'x');
    // x is made positive, so the node does not turn backward, and a small x becomes 0.5, so y and
    // z cannot swamp it.
    Real x = maths::Abs(Fld(ctx_, a));
    if (x < Fld(ctx_, kEase1)) x = Real(ctx_, 0.5f);
    Fstp(a, x);
    // The limits act before the last normalising, so they bound y and z relative to x: (0.5, 0.5,
    // 0) passes a limit of 0.5 and ends as (0.707, 0.707, 0).
    Clamp(a + 8, run_.A());
    Clamp(a + 4, run_.B());
    Normalise(a, 'x');
    Approach(O(), a, One());
  }

 private:
  void Clamp(uint32_t at, Real limit) {
    // Both tests use the value read at the start, so the limit must not be negative: with -1, a
    // value of 0 would end at -1.
    const Real v = Fld(ctx_, at);
    if (v < -limit) Fstp(at, -limit);
    if (v > limit) Fstp(at, limit);
  }
};

class Floor : public Case {
 public:
  using Case::Case;
  void Run() {
    Locals locals(ctx_, 208);
    const uint32_t d1 = locals.at(0), d2 = locals.at(48), shift = locals.at(96);
    const uint32_t e = locals.at(144), f = locals.at(160), angles = locals.at(176);
    ParentFrame(d1);
    const Real s1 = Fld(ctx_, kLengthScale);
    Real lz = run_.F(run_.state + kParams + 12) * s1;
    // With a positive length scale, a parameter below one, zero included, falls back to a distance
    // of 1.3, which is not scaled.
    if (lz < s1) lz = Real(ctx_, 1.3f);
    guest::Call(ctx_, sub_000327E0, {shift});
    guest::Call(ctx_, sub_000C0080, {guest::F(lz.f32()), 0, 0, shift});
    guest::Call(ctx_, sub_00032870, {d1, shift, d2});
    const Real height = Fld(ctx_, kCallerHeight);
    // d2 + 28 is the y of the point's translation. At or above the caller's height no bend is
    // needed: a direction without y and z stays as it is, any other eases back to the goal.
    if (!(Fld(ctx_, d2 + 28) < height)) {
      if (run_.F(O() + 4) == Z() && run_.F(O() + 8) == Z()) return;
      return Approach(O(), kGoalVector, Real(ctx_, 0.375f));
    }
    const uint32_t ms = SceneWorld(run_.self);
    // d1 and d2 change roles here: d1 becomes the point's matrix under the node's own world
    // matrix, d2 the inverse of the parent frame.
    guest::Call(ctx_, sub_00032870, {ms, shift, d1});
    ParentFrame(d2);
    InvertWithoutTranslation(d2);
    guest::Call(ctx_, sub_000C0030, {ms, e});
    guest::Call(ctx_, sub_000C0030, {d1, f});
    // Putting both points at the caller's height makes their difference level. If they coincide in
    // x and z, Normalise falls back to the x axis.
    Fstp(e + 4, height);
    Fstp(f + 4, height);
    const Vec3 ev = maths::LoadVec3(ctx_, e), fv = maths::LoadVec3(ctx_, f);
    maths::StoreVec3(e, {fv.x - ev.x, fv.y - ev.y, fv.z - ev.z});
    Normalise(e, 'x');
    Apply(e, d2);
    guest::WriteF32(e + 8, 0.0f);
    if (Fld(ctx_, e + 4) > Z()) guest::WriteF32(e + 4, 0.0f);
    guest::Write32(O(), guest::Read32(e));
    guest::Write32(O() + 4, guest::Read32(e + 4));
    guest::WriteF32(O() + 8, 0.0f);
    // The cuts above can leave the direction shorter than one, so it is rebuilt from its angles,
    // with the first held at 85 and the roll cleared.
    guest::Call(ctx_, sub_00079D80, {angles, O()});
    if (Fld(ctx_, angles) > Fld(ctx_, kHighElevation)) guest::WriteF32(angles, 85.0f);
    guest::WriteF32(angles + 12, 0.0f);
    guest::Call(ctx_, sub_000ABD50, {O(), angles});
  }
};

class Height : public Case {
 public:
  using Case::Case;
  void Run(bool downward_only) {
    Locals locals(ctx_, 112);
    const uint32_t q = locals.at(0), d = locals.at(48), e = locals.at(96);
    ParentFrame(q);
    // The translation goes before the inversion because q and its inverse d both act on
    // directions: q takes the goal out of the node's frame, d brings the altered vector back.
    guest::Call(ctx_, sub_000C0050, {q});
    guest::Call(ctx_, sub_000329C0, {q, d});
    guest::Call(ctx_, sub_000C0130, {e, q, kGoalVector});
    const Vec3 v = maths::LoadVec3(ctx_, e);
    const Real c = run_.C();
    maths::StoreVec3(e, {v.x * c, (v.y * c).Stored() + run_.B(), v.z * c});
    Apply(e, d);
    Normalise(e, 'x');
    const Real y = Fld(ctx_, e + 4);
    // The goal height is 0 at y = One() in the first form and moves away from 0 with the distance
    // from it. The downward form keeps 0 until y is negative.
    Real goal = Z();
    if (!downward_only) {
      goal = -(run_.A() * ((y - One()) * Fld(ctx_, kHeightGain)));
    } else if (y < Z()) {
      goal = -(run_.A() * (y * Fld(ctx_, kHeightNegative)));
    }
    const uint32_t at = run_.self + model::kModelNodePosition + 4;
    const Real p = Fld(ctx_, at);
    // The length scale multiplies the share of the gap covered in one run, not the goal, so it
    // changes the speed of the easing.
    Fstp(at, p + (goal - p) * Fld(ctx_, kHeightEasing) * Fld(ctx_, kLengthScale));
  }
};

class Aim : public Case {
 public:
  using Case::Case;
  void Run() {
    const uint8_t b = run_.mode();
    const uint32_t s = run_.state;
    Locals locals(ctx_, 160);
    const uint32_t a = locals.at(0), f = locals.at(16), m1 = locals.at(32), m2 = locals.at(80);
    const uint32_t keep = locals.at(128);
    // The reference angles come from the local matrix, which this mode overwrites further down.
    // The flag limits the capture to one run; repeating it would fold the last aim into the
    // reference.
    if ((b & 0x80) && !(Flags(s) & kReferenceCaptured)) {
      guest::Call(ctx_, sub_000C0180, {f, run_.self + kLocal, kGoalVector});
      guest::Call(ctx_, sub_00079D80, {f, f});
      guest::Write32(s + kDirection + 8, guest::Read32(f));
      guest::Write32(s + kDirection + 12, guest::Read32(f + 4));
      Flags(s) |= kReferenceCaptured;
    }
    Real scale = run_.F(run_.targetAngles());
    switch (b & 0xC) {
      case 0x4:
        scale = scale * Fld(ctx_, kGain4);
        break;
      case 0x8:
        scale = scale * Fld(ctx_, kGain8);
        break;
      case 0xC:
        scale = scale * Real(ctx_, 2.0f);
        break;
    }
    // a starts as the angles of the present direction. Angles() sets at most the first two floats,
    // so the rest come from here.
    guest::Call(ctx_, sub_00079D80, {a, O()});
    if (!Angles(a, b & 0x70, scale)) return;
    if (!(b & 0x80)) {
      guest::Call(ctx_, sub_000ABD50, {O(), a});
      return;
    }
    guest::Call(ctx_, sub_000ABD50, {a, a});
    guest::Call(ctx_, sub_000AC2F0, {a, m1});
    guest::Write32(f, guest::Read32(s + kDirection + 8));
    guest::Write32(f + 4, guest::Read32(s + kDirection + 12));
    guest::Write32(f + 8, 0);
    guest::Write32(f + 12, 0);
    guest::Call(ctx_, sub_000ABD50, {f, f});
    guest::Call(ctx_, sub_000AC2F0, {f, m2});
    const uint32_t local = run_.self + kLocal;
    // The translation is saved first because the product overwrites the whole local matrix.
    // Putting it back lets the aim turn the node without moving it.
    guest::Call(ctx_, sub_000C0030, {local, keep});
    guest::Call(ctx_, sub_00032870, {m2, m1, local});
    guest::Call(ctx_, sub_000C0060, {keep, local});
  }

 private:
  Real WrapHigh(Real h) const { return h > Half() ? h - Fld(ctx_, kFullTurn) : h; }

  // The angles A (at a) by the mode's form; false when the target is missing.
  bool Angles(uint32_t a, uint32_t form, Real scale) {
    const Real r1 = run_.F(run_.targetAngles() + 4), k3 = Fld(ctx_, kFoldFactor);
    const Real factor = Fld(ctx_, kAimAngleFactor);
    // Past the fold at k3 the target's second angle counts back from the half turn, so 150 degrees
    // counts as 30. Its sign chooses between B() and -B() as the turn.
    if (form == 0) {
      Real q = r1;
      if (r1 < Z()) {
        q = r1 < Fld(ctx_, kAimLow) ? r1 + Half() : -r1;
        Fstp(a + 4, -run_.B());
      } else {
        if (!(r1 <= k3)) q = Half() - r1;
        Fstp(a + 4, run_.B());
      }
      Fstp(a, factor * q * run_.A() * scale);
      return true;
    }
    // Other forms leave the angles as they came and still report success, so Run() carries on with
    // the present direction.
    if (form != 16 && form != 32) return true;
    const uint32_t t = run_.T();
    if (t == 0) return false;
    const Real roll = maths::Abs(run_.F(t + 48));
    const Real hh = roll <= k3 ? roll : Half() - roll;
    const Real m = Fld(ctx_, kAimGain) - hh * factor;
    const Real h = WrapHigh(maths::Abs(run_.C()));
    const Real ar1 = maths::Abs(r1);
    // Up to the fold the tilt uses A(), at full weight for r1 = 0. Past it B() takes over with the
    // weight fall, which is 1 when |r1| equals the half turn.
    if (ar1 <= k3) {
      Fstp(a + 4, h);
      Fstp(a, (One() - ar1 * factor) * run_.A() * m * scale);
      return true;
    }
    const Real fall = One() - (Half() - ar1) * factor;
    if (form == 16) {
      Fstp(a + 4, run_.C() < Z() ? h : WrapHigh(h + Half()));
      Fstp(a, fall * run_.B() * m * scale);
    } else {
      // This form turns by k3 to one side of h, chosen by the sign of B(), and wraps the result.
      // The tilt takes |B()| because the sign is already used.
      Real turn = h + k3;
      if (run_.B() < Z()) {
        turn = h - k3;
        if (turn < Fld(ctx_, kTurnLow)) turn = turn + Fld(ctx_, kFullTurn);
      } else {
        turn = WrapHigh(turn);
      }
      Fstp(a + 4, turn);
      Fstp(a, fall * maths::Abs(run_.B()) * m * scale);
    }
    return true;
  }
};

}  // namespace

// False means c is not one of these cases and nothing was run. A case that leaves early still
// counts as handled and gives true.
bool RunLookCase(ProgramRun& run, int c) {
  switch (c) {
    case kLook:
      Look(run).Run();
      break;
    case kLookLimited:
      LookLimited(run).Run();
      break;
    case kFloor:
      Floor(run).Run();
      break;
    case kHeight:
      Height(run).Run(false);
      break;
    case kHeightDown:
      Height(run).Run(true);
      break;
    case kAim:
      Aim(run).Run();
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace game::nodeprog
