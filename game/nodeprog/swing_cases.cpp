// The swing and steer cases of the node programs: orientation over time, with
// the state's counters and parameters as their memory. Two swings drive
// params[0] as a roll angle, the wander alternates between two stored
// directions, the pendulum swings between limits, the blend eases toward a
// direction given by angles and the cone follows the target's heading.
#include <optional>

#include "game/angles/angle_vectors.h"
#include "game/maths/constants.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/interpreter.h"
#include "game/nodeprog/step_helpers.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

GUEST_DECLARE(000ABAD0);  // (v) -> x87: the angle of (v+0, v+4)
GUEST_DECLARE(000ABB00);  // (out, angle): (cos, -sin, 0, 0)
GUEST_DECLARE(000AC270);  // (a, b, t, out): four-float blend

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kOrient = model::kModelNodeDirection;
// These constants are guest addresses, not values: Fld loads the number at each use. The settled
// threshold alone is a 64-bit double and has to go through ReadF64.
constexpr uint32_t kSettledSwing = 0x13FD38;  // double
constexpr uint32_t kPendulumStep = 0x1446F0;
constexpr uint32_t kGain8 = 0x142688, kGain4 = 0x142A90;
constexpr uint32_t kTurnLow = 0x148A30;

// State option and flag bits these cases give a meaning.
constexpr uint32_t kTimedSwing = 0x400, kSwingToParam = 0x800, kDoubleStep = 0x1000;
constexpr uint32_t kSwingOff = 0x10000, kSwingHoldOff = 0x20000, kWanderOff = 0x40000;
constexpr uint32_t kPendulumUp = 0x800000;
// These share their values with kTimedSwing and kSwingToParam but live in another word: the
// ModelNode's flags, not the state's options.
constexpr uint32_t kPendulumRequest = 0x400, kPendulumRestart = 0x800;  // ModelNode flags

// Shared access for the cases below. An object lives for one step and keeps nothing afterwards:
// the accessors read and write guest memory directly, so a change made through one is seen by the
// next read.
class Case {
 public:
  explicit Case(ProgramRun& run) : run_(run), ctx_(run.ctx) {}

 protected:
  Real Z() const { return Fld(ctx_, maths::kZero); }
  Real One() const { return Fld(ctx_, maths::kUnit); }
  Real Ease1() const { return Fld(ctx_, kEase1); }
  Real Half() const { return Fld(ctx_, kHalfTurn); }
  // Adds or subtracts one full turn at most, so the argument must already lie within a turn of the
  // range. Both ends of the range are returned unchanged.
  Real Wrap(Real a) const {
    if (a < Fld(ctx_, kTurnLow)) return a + Fld(ctx_, kFullTurn);
    if (a > Half()) return a - Fld(ctx_, kFullTurn);
    return a;
  }
  bool Active() const { return guest::Read32(run_.self) & 0x1; }
  uint32_t Orientation() const { return run_.self + kOrient; }
  guest::Ref<uint32_t> StateFlags() const { return Flags(run_.state); }
  guest::Ref<uint32_t> Options() const { return guest::At<uint32_t>(run_.state + kOptions); }
  guest::Ref<uint16_t> Short(uint32_t k) const {
    return guest::At<uint16_t>(run_.state + kShorts + 2 * k);
  }
  int16_t Signed(uint32_t k) const { return static_cast<int16_t>(Short(k)); }
  guest::Ref<uint16_t> ModeBits() const { return guest::At<uint16_t>(run_.state + kModeBits); }
  uint32_t Param(uint32_t k) const { return run_.state + kParams + 4 * k; }
  Real P(uint32_t k) const { return Fld(ctx_, Param(k)); }
  // The state another instruction field names, or none outside the array.
  std::optional<uint32_t> OtherState(int32_t i) const {
    if (!HasNode(run_.instance, static_cast<uint32_t>(i))) return std::nullopt;
    return run_.states + kStateSize * i;
  }
  bool OptionMaskFreezes() const { return guest::Read32(kOptionMask) & 0x2; }
  // Counts a 16-bit counter down; true when it was running.
  static bool CountDown(guest::Ref<uint16_t> c) {
    // Zero stays zero rather than wrapping to 0xFFFF. A counter loaded with 2 gives true, true,
    // then false on each later call until it is reloaded.
    if (c == 0) return false;
    c = static_cast<uint16_t>(c - 1);
    return true;
  }
  // n + truncate(-opC + 2 opC r RND), one draw.
  uint16_t RandomCount(int32_t n) {
    // With C = 10 and a scaled draw of 0.75 the spread is -10 + 15 = 5, so n = 20 gives 25.
    const Real r(ctx_, run_.Draw());
    const Real two(ctx_, 2.0f);
    const Real spread = -run_.C() + two * run_.C() * r * Fld(ctx_, kRandomScale);
    return static_cast<uint16_t>(n + crt::TruncateToSigned(ctx_, spread.value()));
  }
  void Roll(Real angle) { guest::Call(ctx_, sub_000ABB00, {Orientation(), guest::F(angle.f32())}); }
  // The reverse of Roll: takes the angle back out of the orientation. Paths that turn the node
  // without going through params[0] end with this, so that a later swing continues from where the
  // node really points.
  void ReadBack() {
    Fstp(Param(0), Real(ctx_, guest::CallFloat(ctx_, sub_000ABAD0, {Orientation()})));
  }
  void ClearPhase() {
    if (ModeBits() != 0) ModeBits() = 0;
  }
  // Four floats at `at` moved by (to - at) x f.
  void Approach4(uint32_t at, uint32_t to, Real f) {
    for (uint32_t k = 0; k < 16; k += 4) {
      const Real a = Fld(ctx_, at + k);
      Fstp(at + k, a + (Fld(ctx_, to + k) - a) * f);
    }
  }
  // Leaves the fourth float alone and passes the difference and the product through Stored(),
  // which Approach4 does not, so the two are not interchangeable.
  void Approach3(uint32_t at, uint32_t to, Real f) {
    for (uint32_t k = 0; k < 12; k += 4) {
      const Real a = Fld(ctx_, at + k);
      Fstp(at + k, a + ((Fld(ctx_, to + k) - a).Stored() * f).Stored());
    }
  }
  // The two angles of a direction into the run's local at `offset`.
  uint32_t AnglesOf(uint32_t direction, uint32_t offset) {
    // The result lives in the run's local storage and lasts only until that offset is written
    // again; callers that need two sets at once use offsets 16 bytes apart.
    guest::Call(ctx_, sub_00079D80, {run_.local(offset), direction});
    return run_.local(offset);
  }
  // The targetNode word of state 1: a pose table some swings follow.
  uint32_t PoseTable() const { return guest::Read32(run_.states + kStateSize + kTargetNode); }

  ProgramRun& run_;
  X86Context& ctx_;
};

// Eases the roll angle in params[0] toward zero, or runs the timed swing while its option is set.
// When held, it leaves the orientation alone and only keeps params[0] in step with it.
class Swing : public Case {
 public:
  using Case::Case;
  void Run() {
    if (!Active() || (StateFlags() & kSwingOff)) return Tail();
    const int32_t j = crt::TruncateToSigned(ctx_, run_.C().value());
    // 0x90000 is kSwingOff together with 0x80000; either bit on the state that C names holds this
    // swing too. An index outside the array holds nothing.
    if (auto o = OtherState(j); o && (Flags(*o) & 0x90000)) return Tail();
    if (OptionMaskFreezes()) return Tail();
    if (Options() & kTimedSwing) {
      Timed();
      return Roll(P(0));
    }
    if (const uint32_t table = PoseTable()) {
      // 144 is 3 x 48, entry 3 of the table in the 48-byte steps that SwingHold also uses. The
      // orientation moves directly here, so the angle is read back instead of rolled.
      Approach4(Orientation(), table + 144, run_.B());
      return ReadBack();
    }
    // Removes the fraction B of what is left: with B = 0.25 an angle of 40 becomes 30, then 22.5.
    Fstp(Param(0), P(0) - P(0) * run_.B());
    Roll(P(0));
  }

 private:
  void Tail() {
    ClearPhase();
    ReadBack();
  }
  // Phase 0 waits out shorts[0], then moves to params[1] in shorts[1] equal steps; phase 1 holds
  // there for the count from shorts[2], then clears the option so that the plain easing takes
  // over. shorts[1] is a divisor and must start at 1 or more.
  void Timed() {
    const int16_t phase = static_cast<int16_t>(ModeBits());
    if (phase == 1) {
      if (!CountDown(Short(0))) {
        Short(0) = guest::Read16(run_.state + kLinks);
        ModeBits() = 0;
        Options() &= ~kTimedSwing;
      }
    } else if (phase != 0) {
      // Any other phase pins the angle at zero until ModeBits is rewritten.
      guest::WriteF32(Param(0), 0.0f);
    } else if (!CountDown(Short(0))) {
      const int16_t n = Signed(1);
      Short(1) = static_cast<uint16_t>(n - 1);
      // Dividing by the steps left keeps them equal: from 0 to 12 with n = 3 the angle goes 4, 8,
      // 12. The last step copies params[1] so that rounding leaves no remainder.
      Fstp(Param(0), P(0) + (P(1) - P(0)) / Real(ctx_, n));
      if (n == 1) {
        guest::Write32(Param(0), guest::Read32(Param(1)));
        ModeBits() = 1;
        Short(0) = Short(2);
      }
    }
  }
};

// Rests near B in phase 0 while shorts[0] counts down, then eases to A in phase 1 until settled
// and returns to rest. The counter also runs during phase 1, so a slow swing uses up part of the
// following rest.
class SwingHold : public Case {
 public:
  using Case::Case;
  void Run() {
    const int32_t n = run_.target();
    // A negative target names the state to follow: -5 means state 5. Its off flag stops this swing
    // as well, and its shorts[0] supplies the new count below.
    const uint32_t other = n < 0 ? OtherState(-n).value_or(0) : 0;
    if ((StateFlags() & kSwingHoldOff) || OptionMaskFreezes() ||
        (other != 0 && (Flags(other) & kSwingHoldOff))) {
      ClearPhase();
      return ReadBack();
    }
    if (Options() & kSwingToParam) {
      Fstp(Param(0), P(0) + (P(1) - P(0)) * Ease1());
      return Roll(P(0));
    }
    if (CountDown(Short(0))) {
      if (ModeBits() == 0) {
        if (const uint32_t table = PoseTable()) {
          // Indices 90 to 102 use entries 0 to 12 and all others share entry 13; index 95 reads
          // entry 5, at table + 240.
          const uint32_t k = run_.index >= 90 && run_.index <= 102 ? run_.index - 90 : 13;
          Approach4(Orientation(), table + 48 * k, Real(ctx_, 0.5f));
          return ReadBack();
        }
        Fstp(Param(0), P(0) + (run_.B() - P(0)) * Ease1());
        return Roll(P(0));
      }
    } else {
      if (n < 0) {
        Short(0) = other != 0 ? guest::Read16(other + kShorts) : 0;
      } else {
        Short(0) = RandomCount(n);
      }
      if (ModeBits() == 0) ModeBits() = 1;
    }
    Fstp(Param(0), P(0) + (run_.A() - P(0)) * Ease1());
    const Real gap = maths::Abs(run_.A() - P(0));
    // Easing only closes part of the gap each step, so arrival is judged by a threshold, not by
    // equality.
    if (gap < Real(ctx_, guest::ReadF64(kSettledSwing))) ModeBits() = 0;
    Roll(P(0));
  }
};

// With the double-step option on this state or on the one it follows, the orientation alternates
// between the state's two stored vectors; otherwise it eases toward the angles A and B. Either way
// the node's x scale eases toward params[3] of the followed state, or of its own.
class Wander : public Case {
 public:
  using Case::Case;
  void Run() {
    if (StateFlags() & kWanderOff) return;
    Real f(ctx_, 0.25f);
    const int32_t n = run_.target();
    std::optional<uint32_t> other;
    int k = 1;
    const Real ease2 = Fld(ctx_, kEase2);
    const uint32_t scale_x = run_.self + model::kModelNodeScale;
    if (n < 0) {
      other = OtherState(-n);
      if (!other || (Flags(*other) & kWanderOff)) return;
      const uint32_t o = *other;
      // Read before StepCounter, which may clear the option, so the last counted step still acts
      // as a double step. The state's own option is tested in the same order below.
      if (guest::Read32(o + kOptions) & kDoubleStep) k = 2;
      const Real o0 = Fld(ctx_, o + kParams);
      // The fraction is params[0] plus params[2] in phase 0 or params[1] otherwise; a zero
      // params[0] keeps the default 0.25.
      if (!(o0 == Z())) f = o0 + Fld(ctx_, o + kParams + (ModeBits() == 0 ? 8 : 4));
      StepCounter(o);
      const Real sx = Fld(ctx_, scale_x);
      Fstp(scale_x, sx + (Fld(ctx_, o + kParams + 12) - sx) * ease2);
    } else {
      if (!(P(0) == Z())) f = P(0);
      const Real sx = Fld(ctx_, scale_x);
      Fstp(scale_x, sx + (P(3) - sx) * ease2);
    }
    if (Options() & kDoubleStep) ++k;
    StepCounter(run_.state);
    if (k > 1) {
      if (!CountDown(Short(0))) {
        if (other) {
          // The followed state's remaining count plus its shorts[2], so this state switches that
          // much later.
          Short(0) = static_cast<uint16_t>(guest::Read16(*other + kShorts) +
                                           guest::Read16(*other + kShorts + 4));
        } else {
          Short(0) = RandomCount(n);
        }
        ModeBits() = static_cast<uint16_t>(ModeBits() ^ 1);
      }
      // The velocity field serves as the second direction here. The phase has already been
      // flipped, so a new goal takes effect in the same step.
      const uint32_t goal = run_.state + (ModeBits() != 0 ? kVelocity : kDirection);
      Approach3(Orientation(), goal, f);
      return;
    }
    ClearPhase();
    const uint32_t b = run_.local(0);
    Fstp(b, run_.A());
    Fstp(b + 4, run_.B());
    guest::Write32(b + 8, 0);
    Fstp(b + 12, run_.C());
    guest::Call(ctx_, sub_000ABD50, {b, b});
    Approach4(Orientation(), b, Real(ctx_, 0.125f));
  }

 private:
  // shorts[1] counts the double steps down; the last one ends them.
  void StepCounter(uint32_t s) {
    guest::Ref<uint16_t> c = guest::At<uint16_t>(s + kShorts + 2);
    // A counter already at zero sets no limit: the option then stays until something else clears
    // it.
    if (c == 0) return;
    const uint16_t was = c;
    c = static_cast<uint16_t>(was - 1);
    if (was == 1) guest::At<uint32_t>(s + kOptions) &= ~kDoubleStep;
  }
};

// Params[0] is the tilt and h the heading it leans toward. A swing to the opposite side first
// lowers the tilt to zero, then raises it under the new heading up to the limit, where the
// requests are cleared and the node comes to rest.
class Pendulum : public Case {
 public:
  using Case::Case;
  void Run() {
    if (!Active()) {
      // Tracks the present tilt while inactive, so the first active step starts without a jump.
      guest::Write32(Param(0), guest::Read32(AnglesOf(Orientation(), 0)));
      return;
    }
    guest::Ref<uint32_t> node_flags = guest::At<uint32_t>(run_.self);
    if (!(node_flags & (kPendulumRequest | kPendulumRestart))) return;
    const Real a1 = Fld(ctx_, AnglesOf(Orientation(), 0) + 4);
    Real h = run_.C(), limit = run_.B();
    if (node_flags & kPendulumRequest) {
      // The request flag picks the side half a turn from C with limit A; restart alone picks C
      // itself with limit B. With both set, restart is consumed and the direction is chosen
      // afresh.
      h = Wrap(run_.C() + Half());
      limit = run_.A();
      if (node_flags & kPendulumRestart) {
        node_flags &= ~kPendulumRestart;
        StateFlags() &= ~kPendulumUp;
      }
    }
    bool up;
    if (StateFlags() & kPendulumUp) {
      up = true;
    } else if (h >= Z() && !(h == Half())) {
      up = !(a1 < Z());
    } else {
      up = a1 < Z();
    }
    const Real step = Fld(ctx_, kPendulumStep);
    if (up) {
      Fstp(Param(0), P(0) + step);
      if (P(0) >= limit) {
        Fstp(Param(0), limit);
        node_flags &= ~(kPendulumRequest | kPendulumRestart);
        StateFlags() &= ~kPendulumUp;
      }
    } else {
      Fstp(Param(0), P(0) - step);
      if (P(0) <= Z()) {
        // The overshoot past zero carries over to the other side: 0.5 less a step of 2 gives -1.5,
        // stored as 1.5. The flag then keeps the tilt rising on later steps.
        Fstp(Param(0), -P(0));
        StateFlags() |= kPendulumUp;
      } else {
        // Still on the old side, so the heading written is the opposite of the wanted one.
        h = Wrap(h + Half());
      }
    }
    const uint32_t a = run_.local(16);
    guest::Write32(a, guest::Read32(Param(0)));
    Fstp(a + 4, h);
    guest::Write32(a + 8, 0);
    guest::Write32(a + 12, 0);
    guest::Call(ctx_, sub_000ABD50, {Orientation(), a});
  }
};

// Mode bits: 0x8 blends direction vectors instead of angles, 0x4 takes C as a fixed fraction
// instead of a duration, 0x1 sets the second angle to B at once, and 0x2 eases toward the goal
// vector while the node is inactive.
class Blend : public Case {
 public:
  using Case::Case;
  void Run() {
    const uint8_t b = run_.mode();
    if (!Active()) {
      if (!(b & 0x2)) return;
      const Real t = (b & 0x4) ? run_.C() : Real(ctx_, 0.25f);
      // Source and output may be the same vector, because the blend loads each float before
      // storing it.
      guest::Call(ctx_, sub_000AC270,
                  {Orientation(), kGoalVector, guest::F(t.f32()), Orientation()});
      return;
    }
    const uint32_t v = run_.local(0), w = run_.local(16), t = run_.local(32);
    Fstp(v, run_.A());
    Fstp(v + 4, run_.B());
    guest::Write32(v + 8, 0);
    guest::WriteF32(v + 12, static_cast<float>(run_.target()));
    if (b & 0x8) {
      guest::Call(ctx_, sub_000ABD50, {v, v});
    } else {
      AnglesOf(Orientation(), 16);
      if (b & 0x1) Fstp(w + 4, run_.B());
    }
    bool blend = true;
    if (b & 0x4) {
      Fstp(t, run_.C());
    } else {
      // A nonzero shorts[0] asks for a start: the duration C is loaded once and the request is
      // cleared.
      if (Short(0) != 0) {
        Fstp(Param(0), run_.C());
        Short(0) = 0;
      }
      if (P(0) == Z()) {
        blend = false;
      } else if (guest::Call(ctx_, sub_000ABD00, {Param(0), guest::F(1.0f), t})) {
        for (uint32_t k = 0; k < 16; k += 4) guest::Write32(w + k, guest::Read32(v + k));
        blend = false;
      }
    }
    if (blend) {
      const uint32_t x = (b & 0x8) ? Orientation() : w;
      guest::Call(ctx_, sub_000AC270, {x, v, guest::Read32(t), x});
    }
    if (!(b & 0x8)) guest::Call(ctx_, sub_000ABD50, {Orientation(), w});
  }
};

// Tilts the node by the target's first angle, weighted by how near the target's heading is to the
// cone's centre: full at the centre, nothing at the edge. The centre is B and the half-width |A|;
// a negative A turns the centre by half a turn.
class Cone : public Case {
 public:
  using Case::Case;
  void Run() {
    const uint32_t target = run_.T();
    if (target == 0) return;
    const uint8_t b = run_.mode();
    const uint32_t a = AnglesOf(Orientation(), 0);
    const uint32_t bt = AnglesOf(target + kOrient, 16);
    const Real m = maths::Abs(run_.A());
    const bool negative = run_.A() < Z();
    const Real h = negative ? Wrap(run_.B() + Half()) : run_.B();
    Real d = maths::Abs(Wrap(Fld(ctx_, bt + 4) - h));
    if (!(d <= m)) {
      // Outside the cone only mode bit 0x80 moves the node, halfway to the goal vector each step;
      // otherwise it keeps its orientation.
      if (b & 0x80) Approach3(Orientation(), kGoalVector, Real(ctx_, 0.5f));
      return;
    }
    Real b0 = Fld(ctx_, bt);
    switch (b & 3) {
      case 1:
        // Squaring flattens the falloff near the centre: with m = 40, d = 10 becomes 2.5 and the
        // weight rises from 0.75 to 0.9375.
        d = d * d / m;
        break;
      case 2:
        b0 = b0 * Fld(ctx_, kGain8);
        break;
      case 3:
        b0 = b0 * Fld(ctx_, kGain8);
        d = d * d / m;
        break;
    }
    // This second gain multiplies on top of the one chosen by the low two bits.
    switch ((b >> 2) & 3) {
      case 1:
        b0 = b0 * Fld(ctx_, kGain4);
        break;
      case 2:
        b0 = b0 * Fld(ctx_, kGain8);
        break;
      case 3:
        b0 = b0 * Real(ctx_, 2.0f);
        break;
    }
    Real v = (One() - d / m) * b0;
    // The cap comes before the 0x20 scaling, so with both bits the result stays below the cap by
    // that factor.
    if ((b & 0x10) && v > Fld(ctx_, kFoldFactor)) v = Fld(ctx_, kFoldFactor);
    if (b & 0x20) v = v * Ease1();
    const Real a0 = Fld(ctx_, a);
    if (!(b & 0x80)) v = a0 + (v - a0) * Ease1();
    Fstp(a, v);
    Real g = run_.C();
    if (negative && (b & 0x40)) g = Wrap(run_.C() + Half());
    const Real a1 = Fld(ctx_, a + 4);
    Fstp(a + 4, (b & 0x80) ? g : a1 + (g - a1) * Fld(ctx_, kEase2));
    guest::Call(ctx_, sub_000ABD50, {Orientation(), a});
  }
};

}  // namespace

// Returns false, with nothing touched, when c is not one of the swing cases. Each object is built
// for this one step; whatever must last until the next is in guest memory.
bool RunSwingCase(ProgramRun& run, int c) {
  switch (c) {
    case kSwing:
      Swing(run).Run();
      break;
    case kSwingHold:
      SwingHold(run).Run();
      break;
    case kWander:
      Wander(run).Run();
      break;
    case kPendulum:
      Pendulum(run).Run();
      break;
    case kBlend:
      Blend(run).Run();
      break;
    case kCone:
      Cone(run).Run();
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace game::nodeprog
