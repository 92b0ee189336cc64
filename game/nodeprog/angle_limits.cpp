// The angle limits of the secondary step: the node's new orientation as a
// tilt away from its x axis and a turn about it, kept within the maximum
// tilt, the turn range around restAngle (with hysteresis), a target tilt
// from reference nodes and a turn driven by the push; the orientation is
// rewritten only when something was limited.
#include <optional>

#include "game/angles/angle_vectors.h"
#include "game/maths/axis_letters.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/nodeprog/secondary_step.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

// Addresses in the game image, not values: the Limiter reads each constant from guest memory when
// it needs it.
constexpr uint32_t kTurnLow = 0x148A30;         // Lo
constexpr uint32_t kFalloffRange = 0x14125C;    // R
constexpr uint32_t kFalloffSlope = 0x148EC0;    // Q
constexpr uint32_t kReferenceLimit = 0x148EC8;  // T (double)
constexpr uint32_t kTiltGain4 = 0x142A90, kTiltGain8 = 0x142688;
constexpr uint32_t kPushGain = 0x148EBC, kPushGainNegative = 0x148EB8;
constexpr uint32_t kPushEasing = 0x140BF8, kTurnDecay = 0x144794;

// modeBits
constexpr uint32_t kAnyReference = 0x30, kOppositeReference = 0x20;
// kTwoReferences is tested first, so kAverageReference has no effect when both are set.
constexpr uint32_t kTwoReferences = 0x400, kAverageReference = 0x200;
// Two bits, 0x800 and 0x1000: either one asks for easing instead of the turn range, and 0x800
// picks restAngle as the goal, so 0x1000 alone eases to the opposite side.
constexpr uint32_t kTurnEasing = 0x1800, kEaseToRest = 0x800;

// Float angles, in the order sub_00079D80 leaves them at +0 and +4 and sub_000ABD50 reads them
// back.
struct Angles {
  Real tilt, turn;
};

// Takes the state's orientation apart into tilt and turn, adjusts the pair, and has Write turn it
// back into a direction. Run follows one of two paths: Reference alone, or a target tilt, then the
// turn range or an easing, then the push, then the maximum tilt. State, description and nodes are
// reached by guest address, so flags and orientation change in place, while restAngle is read once
// at construction.
class Limiter {
 public:
  Limiter(X86Context& ctx, uint32_t nodes, uint32_t s, uint32_t push)
      : ctx_(ctx),
        nodes_(nodes),
        s_(s),
        d_(DescriptionOf(s)),
        push_(push),
        half_(Fld(ctx, kHalfTurn)),
        full_(Fld(ctx, kFullTurn)),
        low_(Fld(ctx, kTurnLow)),
        one_(Fld(ctx, maths::kUnit)),
        zero_(Fld(ctx, maths::kZero)),
        rest_(Fld(ctx, s + kRestAngle)) {}

  void Run() {
    guest::Call(ctx_, sub_00079D80, {kStepTemp, s_ + kOrientation});
    Angles a{Fld(ctx_, kStepTemp), Fld(ctx_, kStepTemp + 4)};
    const uint32_t dflags = guest::Read32(d_);
    if (dflags & kDescReference) {
      Reference(a);
      return Write(a, false);
    }
    // Only zero or non-zero matters at the end. PushTurn adds nothing here, so its turn is stored
    // only when a target tilt, the turn range or the maximum tilt also applied.
    int c = 0;
    const uint32_t mode = guest::Read16(s_ + kModeBits);
    bool turn_range = true;
    if ((guest::Read32(s_ + kOptions) & 0x40) && (mode & kAnyReference)) {
      if (std::optional<Real> t = TargetTilt(mode, c)) {
        a.tilt = (a.tilt + (*t - a.tilt) * Fld(ctx_, kQuarterWeight)).Stored();
        if (a.tilt > half_) a.tilt = Real(ctx_, 180.0);
        if (a.tilt < zero_) a.tilt = zero_;
        // Easing replaces the range check only when a target tilt was found; otherwise TurnRange
        // still runs.
        if (mode & kTurnEasing) {
          const Real e = (mode & kEaseToRest) ? rest_ : Wrap(rest_ + half_);
          a.turn = (a.turn + (e - a.turn) * Fld(ctx_, kLengthScale)).Stored();
          turn_range = false;
        }
      }
    }
    if (turn_range) c += TurnRange(a);
    if (dflags & (kDescPushTilt | kDescPushTiltNegative)) PushTurn(a, dflags);
    // Comes last so that a target tilt cannot pass the maximum.
    if (Limit(kDescMaxTilt) < a.tilt) {
      a.tilt = Limit(kDescMaxTilt);
      c += 1;
    } else if (c == 0) {
      return;
    }
    Write(a, dflags & kDescVelocityMode);
  }

 private:
  Real Limit(uint32_t offset) const {
    return Real(ctx_, static_cast<int16_t>(guest::Read16(d_ + offset)));
  }
  // Adds or removes one full turn at most, so the input must lie no more than a turn outside the
  // range. With a half turn of 180 and a full turn of 360, 270 becomes -90.
  Real Wrap(Real x) const {
    if (x < low_) return (x + full_).Stored();
    if (x > half_) return (x - full_).Stored();
    return x.Stored();
  }
  // The scratch vector lasts only as long as locals, so both angles are loaded before it goes out
  // of scope.
  Angles NodeAngles(uint32_t orientation) {
    render_device::Locals locals(ctx_, 16);
    guest::Call(ctx_, sub_00079D80, {locals.at(), orientation});
    return {Fld(ctx_, locals.at()), Fld(ctx_, locals.at() + 4)};
  }
  std::optional<Angles> NodeAnglesOf(int32_t node) {
    if (!NodeInArray(nodes_, node)) return std::nullopt;
    return NodeAngles(NodeAt(nodes_, node) + model::kModelNodeDirection);
  }

  // The reference tilt is applied after the maximum, so the result can end above kDescMaxTilt. If
  // the reference is near restAngle, or neither node is, the tilt is raised to the reference's; if
  // only this node is near, just the turn snaps to rest.
  void Reference(Angles& a) {
    if (Limit(kDescMaxTilt) < a.tilt) a.tilt = Limit(kDescMaxTilt);
    const std::optional<Angles> b =
        NodeAnglesOf(static_cast<int16_t>(guest::Read16(d_ + kDescNodes)));
    if (!b) return;
    const Real limit(ctx_, guest::ReadF64(kReferenceLimit));
    if (maths::Abs(Wrap(b->turn - rest_)) <= limit) {
      a.turn = rest_;
      if (a.tilt < b->tilt) a.tilt = b->tilt;
    } else if (maths::Abs(Wrap(a.turn - rest_)) <= limit) {
      a.turn = rest_;
    } else {
      a.turn = Wrap(rest_ + half_);
      if (a.tilt < b->tilt) a.tilt = b->tilt;
    }
  }

  // The weighted tilt of a reference angle pair, none beyond the falloff.
  std::optional<Real> Term(const Angles& b, uint32_t mode) {
    const Real r = (mode & kOppositeReference) ? Wrap(rest_ + half_) : rest_;
    const Real d = maths::Abs(Wrap(b.turn - r));
    if (d > Fld(ctx_, kFalloffRange)) return std::nullopt;
    const Real q = Fld(ctx_, kFalloffSlope);
    // The weight is 1 at d = 0 and falls as 1 - Qd, or as 1 - (Qd)^2 in form 1. For Qd = 0.5, a
    // tilt of 40 and gain 1, the terms are 20 and 30.
    const Real w = (mode & 3) == 1 ? one_ - q * (q * d * d) : one_ - q * d;
    Real gain = one_;
    switch (mode & 0xC) {
      case 0x4:
        gain = Fld(ctx_, kTiltGain4);
        break;
      case 0x8:
        gain = Fld(ctx_, kTiltGain8);
        break;
      case 0xC:
        gain = Real(ctx_, 2.0);
        break;
    }
    return (w * (b.tilt * gain)).Stored();
  }

  // With two references the larger term wins, and one alone is enough. Without a usable term c
  // stays 0 and the caller leaves the tilt as it was.
  std::optional<Real> TargetTilt(uint32_t mode, int& c) {
    const uint8_t first = guest::Read8(d_ + kDescNodes), second = guest::Read8(d_ + kDescNodes + 1);
    if (mode & kTwoReferences) {
      std::optional<Real> t1, t2;
      if (auto b1 = NodeAnglesOf(first)) t1 = Term(*b1, mode);
      if (auto b2 = NodeAnglesOf(second)) t2 = Term(*b2, mode);
      c = (t1 ? 1 : 0) + (t2 ? 2 : 0);
      if (t1 && t2) return *t1 < *t2 ? t2 : t1;
      return t1 ? t1 : t2;
    }
    std::optional<Angles> b;
    if (mode & kAverageReference) {
      // The high byte and the low byte of the i16 at +34 name the two nodes.
      if (NodeInArray(nodes_, second) && NodeInArray(nodes_, first)) {
        render_device::Locals locals(ctx_, 16);
        // Averages directions rather than angles: equal tilts with turns 170 and -170 give a turn
        // of 180, where the mean of the numbers would be 0.
        const maths::Vec3 p =
            maths::LoadVec3(ctx_, NodeAt(nodes_, second) + model::kModelNodeDirection);
        const maths::Vec3 q =
            maths::LoadVec3(ctx_, NodeAt(nodes_, first) + model::kModelNodeDirection);
        const Real h(ctx_, 0.5f);
        maths::StoreVec3(locals.at(), {(p.x + q.x) * h, (p.y + q.y) * h, (p.z + q.z) * h});
        guest::Write32(locals.at() + 12, 0);
        guest::Call(ctx_, sub_000C0230, {locals.at(), locals.at(), 'x'});
        b = NodeAngles(locals.at());
      }
    } else {
      b = NodeAnglesOf(first);
    }
    if (!b) return std::nullopt;
    std::optional<Real> t = Term(*b, mode);
    if (t) c = 1;
    return t;
  }

  // Only differences strictly beyond a limit are limited; the side a node
  // was stopped on holds until it comes back inside the range.
  int TurnRange(Angles& a) {
    const Real u = Wrap(a.turn - rest_);
    const Real low = Limit(kDescTurnLow), high = Limit(kDescTurnHigh);
    guest::Ref<uint32_t> flags = Flags(s_);
    Real h = a.turn;
    if (u > high) {
      // Keeps a node from jumping between limits when its turn wraps. With limits -30 and 40, a
      // node stopped at -30 that swings on past the back to 170 is still held at -30, not moved to
      // 40.
      if (flags & kStoppedLow) {
        h = low + rest_;
      } else {
        h = high + rest_;
        flags |= kStoppedHigh;
      }
    } else if (u < low) {
      if (flags & kStoppedHigh) {
        h = high + rest_;
      } else {
        h = low + rest_;
        flags |= kStoppedLow;
      }
    } else {
      flags &= ~(kStoppedLow | kStoppedHigh);
      return 0;
    }
    // Mirrors the limited turn: with a half turn of 180, 30 becomes 150. A turn inside the range
    // has already returned unmirrored.
    if (guest::Read32(s_ + kOptions) & 0x4) h = h < zero_ ? low_ - h : half_ - h;
    a.turn = h.Stored();
    return 10;
  }

  void PushTurn(Angles& a, uint32_t dflags) {
    const Real x = Fld(ctx_, push_);
    std::optional<Real> o;
    // kDescPushTilt wins if both flags are set; the other form reacts only to a push below zero,
    // and otherwise the turn decays.
    if (dflags & kDescPushTilt) {
      o = (x - one_) * Fld(ctx_, kPushGain);
    } else if (x < zero_) {
      o = x * Fld(ctx_, kPushGainNegative);
    }
    if (!o || *o == zero_) {
      a.turn = (a.turn * Fld(ctx_, kTurnDecay)).Stored();
      return;
    }
    if (*o > one_) o = one_;
    const Real aim = -(Limit(kDescTurnGain) * *o * Fld(ctx_, kLengthScale));
    a.turn = (a.turn + (aim - a.turn) * Fld(ctx_, kPushEasing)).Stored();
  }

  void Write(const Angles& a, bool into_velocity) {
    Fstp(kStepTemp, a.tilt);
    Fstp(kStepTemp + 4, a.turn);
    const maths::Vec3 old = maths::LoadVec3(ctx_, s_ + kOrientation);
    // Overwrites the orientation in place, so the old direction must be loaded before this call.
    guest::Call(ctx_, sub_000ABD50, {s_ + kOrientation, kStepTemp});
    if (!into_velocity) {
      Flags(s_) |= kOrientationRewritten;
      return;
    }
    // In velocity mode the change of direction is also added to the velocity, and
    // kOrientationRewritten stays unset.
    const maths::Vec3 now = maths::LoadVec3(ctx_, s_ + kOrientation);
    const maths::Vec3 v = maths::LoadVec3(ctx_, s_ + kVelocity);
    maths::StoreVec3(s_ + kVelocity,
                     {v.x + (now.x - old.x).Stored(), v.y + (now.y - old.y).Stored(),
                      v.z + (now.z - old.z).Stored()});
  }

  X86Context& ctx_;
  uint32_t nodes_, s_, d_, push_;
  Real half_, full_, low_, one_, zero_, rest_;
};

}  // namespace

void LimitAngles(X86Context& ctx, uint32_t nodes, uint32_t state, uint32_t push) {
  Limiter(ctx, nodes, state, push).Run();
}

}  // namespace game::nodeprog

// eax = node index, ecx = ModelNode array, esi = state; (push).
GUEST_FUNCTION(000AD4A0) {
  const uint32_t push = guest::Arg(ctx, 0);
  // The node index in eax is not needed: the state address already identifies the node's data.
  game::nodeprog::LimitAngles(ctx, ctx.ecx, ctx.esi, push);
  guest::Return(ctx);
}
