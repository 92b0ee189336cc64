// How a fighter sees its opponent each frame: direction, elevation, distance
// and height difference (aim), where it stands and faces (situation), and
// how fast it may turn toward the opponent (turn).
#include <cstdint>

#include "game/actors/actor_motion.h"
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/angles/atan2_angle.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::F;
using guest::Read32;
using guest::Write32;
using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;

constexpr uint32_t kProbeMargin = 0x140BE4;
constexpr uint32_t kProbeNodes[] = {3, 20, 17};
constexpr uint32_t kAllAbove = 0x40000;  // +292

// Turn limits.
constexpr uint32_t kOutsideQuarter = 0x400000, kFacingOff = 0x400, kFacingAway = 0x100000;
// Angles here are 16-bit, 65536 to a full turn, so these are 75 and 120 degrees either side.
constexpr int32_t kOffLimit = 13653, kAwayLimit = 21845;
constexpr uint32_t kTurnMode = 0x20000, kTurnBack = 0x8000000;    // +292
// The same bit values recur in different words: 0x8000000 is kTurnBack at +292 but kPairTurn at
// +296. Each mask is only valid with the word it is listed for.
constexpr uint32_t kSlowTurn = 0x2000000, kPairTurn = 0x8000000;  // +296
constexpr uint32_t kNoTurnAgainst = 0x4000000;                    // the opponent's +296
constexpr uint32_t kTurnsWithMe = 0x2000000;                      // the opponent's +288
constexpr uint32_t kTurnPending = 0x2, kTurnAnyway = 0x4;         // motion flags

// The reference point without an opponent: the scene object's matrix
// translation and height.
Vec3 Reference(X86Context& ctx) {
  const uint32_t matrix = guest::Call(ctx, sub_00069FF0);
  guest::Call(ctx, sub_00069FD0);
  // The second call leaves its result on the x87 stack, so it must be popped here to keep the
  // stack balanced. It is narrowed to single precision before it becomes y.
  const Real y(ctx, x87::Pop(ctx));
  return {Fld(ctx, matrix + 12), Real(ctx, y.f32()), Fld(ctx, matrix + 44)};
}

Vec3 NodePosition(X86Context& ctx, uint32_t model, uint32_t index) {
  const uint32_t scene = NodeScene(model, index);
  return {Fld(ctx, scene + kSceneX), Fld(ctx, scene + kSceneY), Fld(ctx, scene + kSceneZ)};
}

// Takes the point halfway between nodes 3 and 6, per axis: 2 and 6 give 2 + (6 - 2) * 0.5 = 4. The
// model must exist, since its nodes are read without a check.
Vec3 MidPoint(X86Context& ctx, uint32_t model) {
  const Vec3 p3 = NodePosition(ctx, model, 3), p6 = NodePosition(ctx, model, 6);
  const Real half(ctx, 0.5);
  return {p3.x + (p6.x - p3.x) * half, p3.y + (p6.y - p3.y) * half, p3.z + (p6.z - p3.z) * half};
}

uint32_t Atan2(X86Context& ctx, Real y, Real x) {
  return guest::Call(ctx, sub_00079AB0, {F(y.f32()), F(x.f32())});
}

// Limits x to the range -m to m, both ends included; m must not be negative.
int32_t Clamp(int32_t x, int32_t m) {
  return x < -m ? -m : x > m ? m : x;
}

void Or(uint32_t address, uint32_t bits) {
  Write32(address, Read32(address) | bits);
}

}  // namespace

GUEST_FUNCTION(00052AA0) {
  const uint32_t actor = Arg(ctx, 0);
  uint32_t target = Read32(actor + kActorOpponent);
  // An opponent without a model counts as no opponent, because MidPoint reads nodes through that
  // pointer.
  if (target != 0 && Read32(target + kActorInstance) == 0) target = 0;
  // Starts the frame's motion afresh: the moved and turn-pending bits, the turn and the
  // displacement are all cleared, while kTurnAnyway survives. The speed steps add to the
  // displacement and 00051D30 writes a turn only when it is nonzero, so running this after them
  // would lose their results.
  Write32(actor + kMotionFlags, Read32(actor + kMotionFlags) & ~3u);
  Write32(actor + kTurn, 0);
  for (uint32_t i = 0; i < 3; ++i) Write32(actor + kDisplacement + 4 * i, 0);

  struct Points {
    Vec3 root, mid;
  };
  const Points t = [&]() -> Points {
    if (target == 0) {
      const Vec3 r = Reference(ctx);
      return {r, r};
    }
    return {maths::LoadVec3(ctx, target + kActorPosition),
            maths::Stored(MidPoint(ctx, Read32(target + kActorInstance)))};
  }();
  const Vec3& target_root = t.root;
  const Vec3& target_mid = t.mid;
  const Vec3 own_mid = maths::Stored(MidPoint(ctx, Read32(actor + kActorInstance)));
  const Vec3 root = maths::LoadVec3(ctx, actor + kActorPosition);
  const Vec3 d =
      maths::Stored({root.x - target_root.x, root.y - target_root.y, root.z - target_root.z});
  // d points from the target to the actor, and the negated z gives the heading toward the target
  // in the convention Displace uses, where angle 0 moves along +z. A target straight ahead on +z
  // gives Atan2(0, positive) = 0. Subtracting the facing leaves the turn still needed, so 0 means
  // the actor already faces it.
  Write32(actor + kActorTargetAngle, Angle16(Atan2(ctx, d.x, -d.z) - Read32(actor + kActorFacing)));
  const Real h = Sqrt(d.x * d.x + d.z * d.z);
  // h cannot be negative, so the elevation stays within a quarter turn either way; it is positive
  // when the actor stands higher than the target.
  Write32(actor + kElevation, Atan2(ctx, d.y, h));
  Fstp(actor + kActorHeightDiff, root.y - target_root.y);

  game::render_device::Locals points(ctx, 24);
  const Real zero = Fld(ctx, maths::kZero);
  // Both points get the same zero height, so a jump by either fighter does not change this
  // distance.
  maths::StoreVec3(points.at(0), {own_mid.x, zero, own_mid.z});
  maths::StoreVec3(points.at(12), {target_mid.x, zero, target_mid.z});
  Fstp(actor + kMidDistance,
       Real(ctx, guest::CallFloat(ctx, sub_00033980, {points.at(0), points.at(12)})));
  guest::Return(ctx);
}

GUEST_FUNCTION(00052910) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t model = Read32(actor + kActorInstance);
  // The scene object is the reference here even when there is an opponent, unlike in 00052AA0.
  const Vec3 ref = Reference(ctx);
  // Writes the model's root position straight into the actor record, so it has to come before the
  // position is loaded below. 000528A0 later measures the root's offset from this copy.
  guest::Call(ctx, sub_0006EF30, {model, actor + kActorPosition});
  const uint32_t facing = guest::Call(ctx, sub_0006EF00, {model});
  Write32(actor + kActorFacing, facing);
  Write32(actor + kActorNodeFacing,
          Angle16(facing - static_cast<uint32_t>(NodeAngle(ctx, actor, kNodeAngleScaleA))));
  const Vec3 root = maths::LoadVec3(ctx, actor + kActorPosition);
  // The difference runs from the actor to the reference, the reverse of 00052AA0. With the same
  // Atan2 arguments the angle is therefore 0 when the actor faces directly away from the
  // reference.
  const Vec3 d = maths::Stored({ref.x - root.x, ref.y - root.y, ref.z - root.z});
  Write32(actor + kRefAngle, Angle16(Atan2(ctx, d.x, -d.z) - facing));
  {
    game::render_device::Locals v(ctx, 12);
    maths::StoreVec3(v.at(), d);
    Fstp(actor + kRefDistance, Real(ctx, guest::CallFloat(ctx, sub_000338C0, {v.at()})));
  }
  // The bit is dropped first and set again only if all three probe nodes are strictly above the
  // floor, so one low node is enough to leave it clear.
  Write32(actor + kActorStatus, Read32(actor + kActorStatus) & ~kAllAbove);
  const Real floor = Fld(ctx, actor + kActorHeight) + Fld(ctx, kProbeMargin);
  bool above = true;
  for (uint32_t node : kProbeNodes) {
    above = above && Fld(ctx, NodeScene(model, node) + kSceneY) > floor;
  }
  if (above) Or(actor + kActorStatus, kAllAbove);
  guest::Return(ctx);
}

GUEST_FUNCTION(00051D30) {
  const uint32_t actor = Arg(ctx, 0);
  // The three facing bits are worked out anew on each call. The other status bits are kept, and
  // kTurnMode and kTurnBack are read from this same copy further down.
  uint32_t situation = Read32(actor + kActorStatus) & ~(kFacingOff | kFacingAway | kOutsideQuarter);
  const int32_t target_angle = static_cast<int32_t>(Read32(actor + kActorTargetAngle));
  if (target_angle > 0x4000 || target_angle < -0x4000) situation |= kOutsideQuarter;
  const int32_t k = NodeAngle(ctx, actor, kNodeAngleScaleB);
  // The subtraction is done unsigned and cut to 16 bits so that it takes the short way round:
  // 0x7000 minus -0x7000 is 0xE000, which becomes -0x2000.
  const int32_t e =
      static_cast<int16_t>(static_cast<uint32_t>(target_angle) - static_cast<uint32_t>(k));
  const int32_t f = e < 0 ? -e : e;
  if (f > kOffLimit) situation |= kFacingOff;
  // The wider limit sets both bits: an f of 20000 gives kFacingOff alone, 22000 gives kFacingOff
  // and kFacingAway.
  if (f > kAwayLimit) situation |= kFacingOff | kFacingAway;
  Write32(actor + kActorStatus, situation);

  const uint32_t opponent = Read32(actor + kActorOpponent);
  if (opponent != 0) {
    const int32_t rate = static_cast<int32_t>(Read32(actor + kActorTimeStep));
    // The turn that would put the actor's back to the opponent, half a turn from e: an e of 0x7000
    // gives -0x1000.
    const int32_t back = static_cast<int16_t>(static_cast<uint32_t>(e) - 0x8000);
    const uint32_t flags296 = Read32(actor + kActorLocks);
    const uint32_t motion = Read32(actor + kMotionFlags);
    const int32_t window = static_cast<int32_t>(Read32(actor + kTurnWindow));
    int32_t t = 0;
    if ((Read32(opponent + kActorLocks) & kNoTurnAgainst) == 0) {
      if (situation & kTurnMode) {
        // A time step of 256 allows 2912 units, about 16 degrees; 128 allows half of that.
        const int32_t m = rate * 2912 / 256;
        if (situation & kTurnBack) {
          // Turning away works only outside the window and turning toward only inside it.
          // kTurnAnyway lifts the window in both cases, but not the opponent's veto above.
          if (f > window || (motion & kTurnAnyway)) t = Clamp(back, m);
        } else if (f < window || (motion & kTurnAnyway)) {
          t = Clamp(e, m);
        }
      } else if ((flags296 & kSlowTurn) ||
                 ((flags296 & kPairTurn) && (Read32(opponent + kActorMoveFlags) & kTurnsWithMe))) {
        const int32_t m = rate * ((flags296 & kSlowTurn) ? 546 : 1456) / 256;
        // Up to a third of a half turn the actor turns to face the opponent, beyond 21844 it turns
        // its back, and in between it is left alone. If both flags are set, the slow limit of 546
        // wins.
        if (f < 10923) {
          t = Clamp(e, m);
        } else if (f > 21844) {
          t = Clamp(back, m);
        }
      }
    }
    const int32_t countdown = static_cast<int32_t>(Read32(actor + kCountdown));
    // The countdown also runs when the opponent vetoes the turn, but not without an opponent. When
    // it runs out kTurnMode is cleared for later frames; this frame's turn is already decided. A
    // countdown of 0 leaves the mode on.
    if (countdown != 0) {
      const int32_t left = countdown - rate;
      Write32(actor + kCountdown, static_cast<uint32_t>(left <= 0 ? 0 : left));
      if (left <= 0) {
        Write32(actor + kActorStatus, Read32(actor + kActorStatus) & ~kTurnMode);
      }
    }
    if (t != 0) {
      Write32(actor + kTurn, static_cast<uint32_t>(t));
      Or(actor + kMotionFlags, kTurnPending);
    }
  }
  guest::Return(ctx);
}
