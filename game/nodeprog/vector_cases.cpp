// The simple cases of the node programs: positions from the run's set-up
// results, copies and rebuilds of the orientation, easing toward the goal or
// a scale, and random draws into the orientation, the state's counters and
// its parameters. Every one continues with the next instruction.
#include "game/angles/angle_vectors.h"
#include "game/maths/constants.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/interpreter.h"
#include "game/nodeprog/step_helpers.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

// RunVectorCase hands the case number to one helper, which reads the operands through A(), B() and
// C() and writes to the node at self or the record at state. The target operand is a node for some
// cases and a plain number for the random ones. Jitter, RandomHold and RandomDirection share
// shorts[0] as a hold counter and draw new values only once it has reached zero. RandomShort with
// selector 0 writes that same counter, and RandomFloat with selector 0 writes the word that Scale
// uses as its timer.
GUEST_DECLARE(000AC1C0);  // (a, b, t, out): three-float blend

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kPositionX = model::kModelNodePosition;
constexpr uint32_t kNodeScale = model::kModelNodeScale;
constexpr uint32_t kOrient = model::kModelNodeDirection;

bool Active(const ProgramRun& run) {
  return guest::Read32(run.self) & 0x1;
}
Real Zero(const ProgramRun& run) {
  return Fld(run.ctx, maths::kZero);
}
Real VS(const ProgramRun& run) {
  return Fld(run.ctx, kVectorScale);
}

// opA + (opB - opA) x r x RND (+ opC when asked).
Real Ranged(const ProgramRun& run, uint32_t r, bool plus_c) {
  // A raw draw of 0 gives exactly A, or A + C when plus_c is set.
  const Real v = run.A() + (run.B() - run.A()) * Real(run.ctx, r) * Fld(run.ctx, kRandomScale);
  return plus_c ? v + run.C() : v;
}

// The node's +48 value must be written first: it is updated even when B and C are both zero, and
// it is read back below as the fourth word of the scratch vector. B = 2 with C = -2 does not stop
// early; the factor is then 0, which clears the vector's first float.
void Angles(ProgramRun& run) {
  const uint32_t t = run.T();
  if (t == 0) return;
  Fstp(run.self + 48, run.F(t + 48) * run.A());
  if (run.B() == Zero(run) && run.C() == Zero(run)) return;
  const uint32_t a = run.local(0);
  guest::Call(run.ctx, sub_00079D80, {a, t + kOrient});
  Fstp(a, (run.C() + run.B()) * run.F(a) * Fld(run.ctx, kEase1));
  guest::Write32(a + 12, guest::Read32(run.self + 48));
  guest::Call(run.ctx, sub_000ABD50, {run.self + kOrient, a});
}

void Copy(ProgramRun& run) {
  if (const uint32_t t = run.T())
    for (uint32_t k = 0; k < 16; k += 4)
      guest::Write32(run.self + kOrient + k, guest::Read32(t + kOrient + k));
}

// Position x, or y or z negated.
void Position(ProgramRun& run, uint32_t axis, Real v) {
  Fstp(run.self + kPositionX + 4 * axis, axis == 0 ? v : -v);
}

// C weights folded y and B weights folded z, so the operands are not in axis order. Without a
// target node the position stays as it was.
void Folded(ProgramRun& run, uint32_t axis) {
  const uint32_t t = run.T();
  if (t == 0) return;
  const Real k3 = Fld(run.ctx, kFoldFactor);
  const Real u =
      ((run.F(t + 48) * run.A()) + run.folded_y * k3 * run.C()) + run.folded_z * k3 * run.B();
  Position(run, axis, u * VS(run));
}

void FromAngle(ProgramRun& run, uint32_t axis) {
  Position(run, axis, run.F(run.targetAngles()) * run.A() * VS(run));
}

// The second operand is a signed bound, not a magnitude. For a above zero the smaller of a and b
// wins, otherwise the larger: a = 5, b = 3 gives 3; a = -5, b = -3 gives -3; a = 5, b = -3 gives
// -3. The limit applies before Position flips the sign for y and z.
void Limited(ProgramRun& run, uint32_t axis) {
  const Real a = (run.F(run.targetAngles()) * run.A() * VS(run)).Stored();
  const Real b = (run.B() * VS(run)).Stored();
  Real result = a;
  if (a > Zero(run)) {
    if (b < a) result = b;
  } else if (a <= Zero(run)) {
    if (b > a) result = b;
  }
  Position(run, axis, result);
}

// Here x is negated as well, unlike in Position, so the components are written directly. Axes that
// are not selected keep their old value.
void FromAim(ProgramRun& run, bool x, bool y, bool z) {
  const uint32_t aim = run.aimVector();
  const bool use[3] = {x, y, z};
  for (uint32_t k = 0; k < 3; ++k)
    if (use[k]) Fstp(run.self + kPositionX + 4 * k, -(run.F(aim + 4 * k) * VS(run)));
}

// Orientation x, y, z eased toward the goal vector.
void EaseOrientation(ProgramRun& run, float amount) {
  guest::Call(run.ctx, sub_000AC1C0,
              {run.self + kOrient, kGoalVector, guest::F(amount), run.self + kOrient});
}

// Each active run covers a quarter of the remaining distance: from 0 toward 8 the orientation goes
// to 2, then 3.5. Position x eases in the same way toward the negated, scaled A, at its own rate.
void Goal(ProgramRun& run) {
  if (!Active(run)) return;
  const maths::Vec3 g = maths::LoadVec3(run.ctx, kGoalVector);
  const maths::Vec3 o = maths::LoadVec3(run.ctx, run.self + kOrient);
  const maths::Vec3 d = maths::Stored(maths::Vec3{g.x - o.x, g.y - o.y, g.z - o.z});
  const Real quarter(run.ctx, 0.25f);
  maths::StoreVec3(run.self + kOrient,
                   {o.x + d.x * quarter, o.y + d.y * quarter, o.z + d.z * quarter});
  const Real x = run.F(run.self + kPositionX);
  Fstp(run.self + kPositionX,
       x + (-(run.A() * Fld(run.ctx, kLengthScale)) - x) * Fld(run.ctx, kEase2));
}

void Scale(ProgramRun& run) {
  const bool active = Active(run);
  const uint32_t v = run.local(0);
  if (active) {
    maths::StoreVec3(v, {run.A(), run.B(), run.C()});
  } else {
    guest::WriteF32(v, 1.0f);
    guest::WriteF32(v + 4, 1.0f);
    guest::WriteF32(v + 8, 1.0f);
  }
  guest::WriteF32(v + 12, 0.0f);
  if (run.mode() & 0x10) {
    // The timer is the first float parameter; at zero the scale is left alone.
    const uint32_t counter = run.state + kParams;
    if (run.F(counter) == Zero(run)) return;
    // This slot lies past the four words at v, which both branches below still need.
    const uint32_t t = run.local(16);
    if (guest::Call(run.ctx, sub_000ABD00, {counter, guest::F(1.0f), t})) {
      for (uint32_t k = 0; k < 12; k += 4)
        guest::Write32(run.self + kNodeScale + k, guest::Read32(v + k));
      guest::WriteF32(run.self + kNodeScale + 12, 0.0f);
    } else {
      guest::Call(run.ctx, sub_000AC1C0,
                  {run.self + kNodeScale, v, guest::Read32(t), run.self + kNodeScale});
    }
    return;
  }
  // An inactive node eases back to a scale of 1 only if mode bit 0 is set; otherwise it keeps its
  // present scale.
  if (active || (run.mode() & 0x1))
    guest::Call(run.ctx, sub_000AC1C0,
                {run.self + kNodeScale, v, guest::F(0.25f), run.self + kNodeScale});
}

// Counts shorts[0] down; true when it was running (the case skips its draws).
bool Holding(ProgramRun& run) {
  // The Ref writes through to guest memory. A hold of 3 skips three runs and the fourth draws
  // again. The count is unsigned, so a stored -1 holds for 65535 runs.
  guest::Ref<uint16_t> hold = guest::At<uint16_t>(run.state + kShorts);
  if (hold == 0) return false;
  hold = static_cast<uint16_t>(hold - 1);
  return true;
}

void Jitter(ProgramRun& run) {
  if (Holding(run)) return;
  // The target operand is the hold length here, not a node.
  guest::Write16(run.state + kShorts, static_cast<uint16_t>(run.target()));
  const Real one = Fld(run.ctx, maths::kUnit), rnd = Fld(run.ctx, kRandomScale);
  const Real two(run.ctx, 2.0f);
  const Real gains[3] = {run.A(), run.B(), run.C()};
  for (uint32_t k = 0; k < 3; ++k) {
    const Real r(run.ctx, run.Draw());
    const uint32_t at = run.self + kOrient + 4 * k;
    // The offset is added to the current orientation, so successive jitters accumulate. A draw of
    // 0 gives minus the gain. Each axis draws even when its gain is zero, which keeps the number
    // of draws fixed.
    Fstp(at, run.F(at) + (two * r * rnd - one) * gains[k]);
  }
}

void RandomShort(ProgramRun& run) {
  const int16_t s = run.target();
  if (s > 9) return;
  uint32_t at = 0;
  if (s == 8) at = run.state + kJitterIndex;
  if (s == 9) at = run.state + kModeBits;
  if (s >= 0 && s <= 7) at = run.state + kShorts + 2 * s;
  // A negative selector still draws, but stores nothing: its field would lie
  // over the record's words before the shorts (the parent node at -6, the
  // program counter at -42) or before the record, and a program that wrote
  // a short there would send the next case through a wild pointer.
  const int32_t n = crt::TruncateToSigned(run.ctx, Ranged(run, run.Draw(), true).value());
  // Only the low 16 bits are kept: 70000 is stored as 4464.
  if (at != 0) guest::Write16(at, static_cast<uint16_t>(n));
}

// Selectors 0 to 3 pick a float parameter and 4 the rest angle. Any other returns before drawing,
// so the random sequence does not advance, unlike a negative selector in RandomShort.
void RandomFloat(ProgramRun& run) {
  const int16_t s = run.target();
  uint32_t at = 0;
  if (s == 4) at = run.state + kRestAngle;
  if (s >= 0 && s <= 3) at = run.state + kParams + 4 * s;
  if (at == 0) return;
  Fstp(at, Ranged(run, run.Draw(), true));
}

// Takes one or two draws. When the low three bits of the first are zero, as with 16, the hold is
// exactly A; otherwise, as with 17, a second draw picks a value from A toward B.
void LoadHold(ProgramRun& run) {
  const uint32_t r1 = run.Draw();
  const Real n = (r1 & 7) != 0 ? Ranged(run, run.Draw(), false) : run.A();
  guest::Write16(run.state + kShorts,
                 static_cast<uint16_t>(crt::TruncateToSigned(run.ctx, n.value())));
}

void RandomHold(ProgramRun& run) {
  if (!Holding(run)) {
    LoadHold(run);
    const uint32_t a = run.local(0);
    const Real zero = Zero(run);
    // The first angle is always the magnitude of C, and a negative C turns the second to 180: C =
    // -30 gives 30, 180, 0, 0.
    if (!(run.C() < zero)) {
      Fstp(a, run.C());
      Fstp(a + 4, zero);
    } else {
      Fstp(a, -run.C());
      guest::WriteF32(a + 4, 180.0f);
    }
    Fstp(a + 8, zero);
    Fstp(a + 12, zero);
    guest::Call(run.ctx, sub_000ABD50, {run.self + kOrient, a});
  }
  // Easing also runs while the hold counts down; only the new draw is skipped.
  EaseOrientation(run, 0.25f);
}

void RandomDirection(ProgramRun& run) {
  if (!Holding(run)) {
    LoadHold(run);
    const uint32_t r3 = run.Draw();
    // With mode 360 and a draw of 16384 this gives 5898240 >> 16 = 90.
    const int32_t a0 = static_cast<int32_t>((run.mode() * r3) >> 16);
    const int32_t t = run.target();
    const int32_t r4 = static_cast<int32_t>(run.Draw());
    // Signed arithmetic, so a negative target works too. With t = 90, a draw of 0 gives -90 and a
    // draw of 16384 gives 45 - 90 = -45.
    const int32_t a1 = (r4 * t) / 32768 - t;
    const uint32_t a = run.local(0);
    guest::WriteF32(a, static_cast<float>(a0));
    guest::WriteF32(a + 4, static_cast<float>(a1));
    guest::Write32(a + 8, 0);
    guest::Write32(a + 12, 0);
    guest::Call(run.ctx, sub_000ABD50, {run.self + kOrient, a});
  }
  EaseOrientation(run, 0.02f);
}

}  // namespace

// The result tells only whether c is handled here: a helper that returned early, and kNothing,
// still give true.
bool RunVectorCase(ProgramRun& run, int c) {
  switch (c) {
    case kAngles:
      Angles(run);
      break;
    case kCopy:
      Copy(run);
      break;
    case kGoal:
      Goal(run);
      break;
    case kScale:
      Scale(run);
      break;
    case kJitter:
      Jitter(run);
      break;
    case kRandomShort:
      RandomShort(run);
      break;
    case kRandomFloat:
      RandomFloat(run);
      break;
    case kRandomHold:
      RandomHold(run);
      break;
    case kRandomDirection:
      RandomDirection(run);
      break;
    case kNothing:
      break;
    case kFoldedX:
      Folded(run, 0);
      break;
    case kFoldedY:
      Folded(run, 1);
      break;
    case kFoldedZ:
      Folded(run, 2);
      break;
    case kAngleX:
      FromAngle(run, 0);
      break;
    case kAngleY:
      FromAngle(run, 1);
      break;
    case kAngleZ:
      FromAngle(run, 2);
      break;
    case kLimitedX:
      Limited(run, 0);
      break;
    case kLimitedY:
      Limited(run, 1);
      break;
    case kLimitedZ:
      Limited(run, 2);
      break;
    case kAimXY:
      FromAim(run, true, true, false);
      break;
    case kAimXZ:
      FromAim(run, true, false, true);
      break;
    case kAimXYZ:
      FromAim(run, true, true, true);
      break;
    case kAimYZ:
      FromAim(run, false, true, true);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace game::nodeprog
