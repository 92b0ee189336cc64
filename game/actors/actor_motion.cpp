// How a fighter moves each frame: the airborne, vertical and push speeds add
// up to a displacement, the ground step lands it, the snap step can put it
// onto its opponent, and the apply step moves and turns the model root.
#include <cstdint>

#include "game/actors/actor_motion.h"
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/angles/angle_tables.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Read32;
using guest::Write32;
using maths::Fld;
using maths::Fstp;
using maths::Real;

// Both ends are excluded: a height exactly on either limit does not count as resting.
constexpr uint32_t kRestLow = 0x1430A0, kRestHigh = 0x1430A4;    // the resting band
constexpr uint32_t kSpeedLow = 0x14309C, kSpeedHigh = 0x140EB8;  // speed limits
constexpr uint32_t kFallScale = 0x141C84, kLandingMargin = 0x1416D8;

constexpr uint32_t kMoved = 0x1;
constexpr uint32_t kAirborne = 0x80, kFalling = 0x100;                            // +292
constexpr uint32_t kLanded = 0x80000;                                             // +308
constexpr uint32_t kNoAirMotion = 0x2000, kNoFall = 0x800, kNoRise = 0x1000;      // +296
constexpr uint32_t kStayAirborne = 0x1000000;                                     // +288
constexpr uint32_t kSnapOnce = 0x20000, kSnapHeld = 0x40000, kSnapToNode = 0x80;  // +308
constexpr uint32_t kSnapNode = 3;

void Or(uint32_t address, uint32_t bits) {
  Write32(address, Read32(address) | bits);
}
void Clear(uint32_t address, uint32_t bits) {
  Write32(address, Read32(address) & ~bits);
}

// Holds a speed between the two limits read from the image; a value equal to a limit passes
// unchanged.
Real Limit(X86Context& ctx, Real s) {
  const Real low = Fld(ctx, kSpeedLow), high = Fld(ctx, kSpeedHigh);
  if (s < low) return low;
  if (s > high) return high;
  return s;
}

// The height over the ground must lie in the band and both vertical words must be exactly zero. A
// fighter still on the ground but just given an upward speed is therefore not resting, and its
// jump gets processed.
bool Resting(X86Context& ctx, uint32_t actor) {
  const Real height = Fld(ctx, actor + kActorPosition + 4) - Fld(ctx, actor + kActorHeight);
  const Real zero = Fld(ctx, maths::kZero);
  return height > Fld(ctx, kRestLow) && height < Fld(ctx, kRestHigh) &&
         Fld(ctx, actor + kVerticalAccel) == zero && Fld(ctx, actor + kVerticalSpeed) == zero;
}

// Adds speed s along `angle` to this frame's displacement.
void Displace(X86Context& ctx, uint32_t actor, uint32_t angle, Real s) {
  const uint32_t d = actor + kDisplacement;
  // Angle 0 moves along +z and a quarter turn along -x. The result is added to what is already
  // there, so several speeds in one frame sum up; 00052AA0 has to zero it first.
  Fstp(d, Fld(ctx, d) - Real(ctx, angles::Sine(angle)) * s);
  Fstp(d + 8, Fld(ctx, d + 8) + Real(ctx, angles::Cosine(angle)) * s);
  Or(actor + kMotionFlags, kMoved);
}

// The own model root moved by a vector, then its transform refreshed.
void MoveRoot(X86Context& ctx, uint32_t model, Real x, Real y, Real z) {
  game::render_device::Locals v(ctx, 12);
  Fstp(v.at(0), x);
  Fstp(v.at(4), y);
  Fstp(v.at(8), z);
  guest::Call(ctx, sub_0006EE60, {model, v.at()});
  guest::Call(ctx, sub_0006F080, {model});
}

}  // namespace

namespace game::actors {

// `scale` is the guest address of a float, not the factor itself. The product is cut toward zero,
// so -3.7 becomes -3.
int32_t NodeAngle(X86Context& ctx, uint32_t actor, uint32_t scale) {
  const uint32_t model = Read32(actor + kActorInstance);
  return crt::TruncateToSigned(
      ctx, (Fld(ctx, ModelNode(model, 0) + kNodeAngle) * Fld(ctx, scale)).value());
}

}  // namespace game::actors

GUEST_FUNCTION(00052800) {
  guest::Fill(Arg(ctx, 0) + kMotionBlock, 0, 4 * kMotionBlockWords);
  guest::Return(ctx);
}

GUEST_FUNCTION(00051F70) {
  const uint32_t actor = Arg(ctx, 0);
  if (Resting(ctx, actor)) {
    guest::Return(ctx);
    return;
  }
  const Real zero = Fld(ctx, maths::kZero);
  const Real v = Fld(ctx, actor + kVerticalSpeed), a = Fld(ctx, actor + kVerticalAccel);
  const uint32_t flags296 = Read32(actor + kActorLocks);
  // Horizontal air speed counts only while there is vertical speed or acceleration.
  if ((flags296 & kNoAirMotion) == 0 && !(v == zero && a == zero)) {
    const uint32_t angle =
        Read32(actor + kTurn) + Read32(actor + kActorNodeFacing) + Read32(actor + kAirAngle);
    Real s = Fld(ctx, actor + kAirSpeed);
    Displace(ctx, actor, angle, s);
    // The move above used the old speed; the change applies from the next frame. Once the speed
    // drops below zero, speed and change are both cleared, so the fighter does not drift
    // backwards.
    if (s > zero) {
      s = Limit(ctx, s + Fld(ctx, actor + kAirChange));
      Fstp(actor + kAirSpeed, s);
      if (s < zero) {
        Write32(actor + kAirSpeed, 0);
        Write32(actor + kAirChange, 0);
      }
    }
  }
  const Real rate = Real(ctx, static_cast<int32_t>(Read32(actor + kActorTimeStep)));
  const Real sum = v + rate * a * Fld(ctx, kFallScale);
  Real next = sum;
  // The old speed picks the branch, and a speed of 0 counts as falling. A blocked direction
  // returns early, leaving the speed as it was and adding no displacement. Only a fighter already
  // rising is capped at kSpeedHigh; the falling branch has no limit.
  if ((flags296 & kNoFall) == 0 && v <= zero) {
    next = sum;
  } else if ((flags296 & kNoRise) == 0 && v > zero) {
    const Real high = Fld(ctx, kSpeedHigh);
    next = sum > high ? high : sum;
  } else {
    guest::Return(ctx);
    return;
  }
  Fstp(actor + kVerticalSpeed, next);
  if (!(next == zero)) {
    // Vertical movement uses the speed just updated, unlike the horizontal part, which moves first
    // and changes afterwards.
    Fstp(actor + kDisplacement + 4, Fld(ctx, actor + kDisplacement + 4) + next);
    Or(actor + kMotionFlags, kMoved);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00052360) {
  const uint32_t actor = Arg(ctx, 0);
  const Real zero = Fld(ctx, maths::kZero);
  const Real a = Fld(ctx, actor + kPushSpeed);
  if (!(a == zero)) {
    // Push A is relative to the node facing and moves the fighter at the old speed before that
    // speed changes.
    Displace(ctx, actor, Read32(actor + kActorNodeFacing) + Read32(actor + kPushAngle), a);
    const Real next = Limit(ctx, a + Fld(ctx, actor + kPushChange));
    Fstp(actor + kPushSpeed, next);
    // Push A eases toward zero and stops where it would change direction.
    if ((a < zero && next > zero) || (a > zero && next < zero)) {
      Write32(actor + kPushSpeed, 0);
      Write32(actor + kPushChange, 0);
    }
  }
  const Real b = Fld(ctx, actor + kPushBSpeed);
  // Push B has its own angle, independent of the facing, and is scaled rather than stepped: within
  // the limits, a factor of 0.5 takes 8 to 4 and then 2. Zero or negative speeds are ignored.
  if (b > zero) {
    Displace(ctx, actor, Read32(actor + kPushBAngle), b);
    Fstp(actor + kPushBSpeed, Limit(ctx, b * Fld(ctx, actor + kPushBFactor)));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00052210) {
  const uint32_t actor = Arg(ctx, 0);
  // Both bits are cleared up front, so a resting fighter leaves with neither set.
  Clear(actor + kActorStatus, kAirborne | kFalling);
  if (Resting(ctx, actor)) {
    guest::Return(ctx);
    return;
  }
  Or(actor + kActorStatus, kAirborne);
  const Real v = Fld(ctx, actor + kVerticalSpeed);
  // Tests the height the fighter is about to reach, not the present one. Leaving the margin aside,
  // y 2 with speed -3 over ground 0 predicts -1 and lands now. kStayAirborne skips the landing
  // however low the fighter is.
  if ((v + Fld(ctx, actor + kActorPosition + 4)) - Fld(ctx, kLandingMargin) >=
          Fld(ctx, actor + kActorHeight) ||
      (Read32(actor + kActorMoveFlags) & kStayAirborne)) {
    if (v < Fld(ctx, maths::kZero)) Or(actor + kActorStatus, kFalling);
    guest::Return(ctx);
    return;
  }
  Clear(actor + kActorStatus, kAirborne | kFalling);
  Or(actor + kActorControlFlags, kLanded);
  // With both words at zero, Resting can hold from here on, and then the air step leaves the
  // fighter alone.
  Write32(actor + kVerticalAccel, 0);
  Write32(actor + kVerticalSpeed, 0);
  const uint32_t model = Read32(actor + kActorInstance);
  {
    game::render_device::Locals root(ctx, 12);
    // Reads the root, replaces only its height with the ground height and writes it back, so x and
    // z are kept. The height is copied as raw bits, with no conversion.
    guest::Call(ctx, sub_0006EF30, {model, root.at()});
    guest::Write32(root.at(4), Read32(actor + kActorHeight));
    guest::Call(ctx, sub_0006F120, {model, root.at()});
  }
  guest::Call(ctx, sub_0006F080, {model});
  guest::Return(ctx);
}

GUEST_FUNCTION(00052D80) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t opponent = Read32(actor + kActorOpponent);
  if (opponent == 0) {
    guest::Return(ctx);
    return;
  }
  const uint32_t model = Read32(actor + kActorInstance);
  const uint32_t other = Read32(opponent + kActorInstance);
  // The top status bit of either fighter blocks a snap.
  const auto free_to_move = [&] {
    return (Read32(actor + kActorStatus) & 0x80000000u) == 0 &&
           (Read32(opponent + kActorStatus) & 0x80000000u) == 0;
  };
  if (Read32(actor + kActorControlFlags) & (kSnapOnce | kSnapHeld)) {
    // The one-time request is used up before the check, so a blocked snap is lost and not retried.
    // kSnapHeld stays set and snaps again on each call.
    Clear(actor + kActorControlFlags, kSnapOnce);
    if (free_to_move()) {
      // Moving by the difference of the two poses brings this root onto the opponent's, height
      // included.
      MoveRoot(ctx, model, Fld(ctx, other + kPoseX) - Fld(ctx, model + kPoseX),
               Fld(ctx, other + kPoseY) - Fld(ctx, model + kPoseY),
               Fld(ctx, other + kPoseZ) - Fld(ctx, model + kPoseZ));
    }
  }
  if (Read32(actor + kActorControlFlags) & kSnapToNode) {
    Clear(actor + kActorControlFlags, kSnapToNode);
    if (free_to_move()) {
      const uint32_t node = NodeScene(other, kSnapNode);
      // Moves onto the opponent's node 3 in x and z only; the zero in y keeps the fighter's own
      // height.
      MoveRoot(ctx, model, Fld(ctx, node + kSceneX) - Fld(ctx, model + kPoseX),
               Fld(ctx, maths::kZero), Fld(ctx, node + kSceneZ) - Fld(ctx, model + kPoseZ));
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000528A0) {
  const uint32_t actor = Arg(ctx, 0);
  game::render_device::Locals root(ctx, 12);
  guest::Call(ctx, sub_0006EF30, {Read32(actor + kActorInstance), root.at()});
  for (uint32_t i = 0; i < 3; ++i) {
    // Stores how far the model root now lies from the position that 00052910 copied into the
    // record, so that copy must have been taken earlier.
    Fstp(actor + kRootOffset + 4 * i,
         Fld(ctx, root.at(4 * i)) - Fld(ctx, actor + kActorPosition + 4 * i));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00051CA0) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t model = Read32(actor + kActorInstance);
  // Neither kMoved nor kTurnPending is tested. A still frame relies on 00052AA0 having zeroed the
  // displacement and the turn, and the speed and turn steps must be done before this one.
  guest::Call(ctx, sub_0006EE60, {model, actor + kDisplacement});
  guest::Call(ctx, sub_0006EC50, {model, Read32(actor + kTurn)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00051CD0) {
  const uint32_t actor = Arg(ctx, 0), v = Arg(ctx, 1);
  // The same sum that 00052910 uses for the node facing, here for an angle the caller supplies.
  ctx.eax = Angle16(v - static_cast<uint32_t>(NodeAngle(ctx, actor, kNodeAngleScaleA)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00051D00) {
  const uint32_t actor = Arg(ctx, 0), v = Arg(ctx, 1);
  // Differs from 00051CD0 only in the scale; scale B is also the one 00051D30 uses for its facing
  // test.
  ctx.eax = Angle16(v - static_cast<uint32_t>(NodeAngle(ctx, actor, kNodeAngleScaleB)));
  guest::Return(ctx);
}
