// Small routines around a hit: the launch speeds a hit gives the defender,
// the direction code of a hit, the scale of a hit, the test whether an attack
// is live against a defender, and whether an attack shape stands on a node.
#include <cstdlib>

#include "game/actors/actor_record.h"
#include "game/actors/shape_sets.h"
#include "game/angles/angle_tables.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/wrapping.h"

using namespace game::actors;
using maths::Fld;
using maths::Real;

namespace {

// Speed scales of the image: common, powered, vertical, horizontal kinds.
constexpr uint32_t kSpeedScale = 0x142A8C, kPoweredScale = 0x142A90, kLiftScale = 0x142A94,
                   kHorizontalScale = 0x142A98, kSweepScale = 0x142A9C, kDropOffset = 0x142AA0,
                   kRaiseLift = 0x142AA4, kRaiseScale = 0x142AA8;

constexpr float kDamping = 0.9375f, kSpeedDecay = -0.048828125f;

int32_t I32(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}

bool PhaseNotZero(uint32_t actor) {
  return guest::Read8(actor + kActorState) > 15;
}

// |attack angle| on the full word, and the chain counter that flattens it.
uint32_t AttackMagnitude(uint32_t a) {
  return static_cast<uint32_t>(guest::WrapAbs(I32(a + kActorPitch)));
}
int32_t ChainLeft(uint32_t a) {
  return 65 - static_cast<int16_t>(guest::Read16(a + kActorChain));
}

void StartFlight(uint32_t d) {
  guest::WriteF32(d + kActorDamping, kDamping);
  guest::WriteF32(d + kActorRise, 0.0f);
  guest::WriteF32(d + kActorSpeedChange, kSpeedDecay);
}

// Both speeds are scaled and divided by the defender's weight + 4000.
void StoreSpeeds(X86Context& ctx, uint32_t d, Real horizontal, Real vertical) {
  const Real weight(ctx, static_cast<double>(I32(d + kActorWeight) + 4000));
  maths::Fstp(d + kActorSpeed, horizontal * Fld(ctx, kSpeedScale) / weight);
  maths::Fstp(d + kActorLift, vertical * Fld(ctx, kSpeedScale) / weight);
}

// The rising launch, from the sine and cosine of the launch angle.
void RisingLaunch(X86Context& ctx, uint32_t a, uint32_t d, float sine, float cosine) {
  Real h = Real(ctx, cosine) * Fld(ctx, kHorizontalScale);
  if (PhaseNotZero(a) && (guest::Read8(a + kActorAttack + 2) & 0x48) != 0) {
    h = h * Fld(ctx, kPoweredScale);
  }
  StoreSpeeds(ctx, d, h, Real(ctx, sine) * Fld(ctx, kLiftScale));
}

}  // namespace

// (A, D): the rising launch along the attack angle, flattened by the chain.
GUEST_FUNCTION(0004B1F0) {
  const uint32_t a = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  StartFlight(d);
  const int32_t angle =
      static_cast<int32_t>((AttackMagnitude(a) & 0xFFFF) * 6 / 8 + 8192) * ChainLeft(a) / 64;
  RisingLaunch(ctx, a, d, angles::Sine(angle), angles::Cosine(angle));
  guest::Return(ctx);
}

// D in ecx, A in esi: the rising launch at an angle set by the chain alone.
GUEST_FUNCTION(0004B540) {
  const uint32_t d = ctx.ecx, a = ctx.esi;
  StartFlight(d);
  const uint32_t table = guest::Read32(angles::kSineTablePointer);
  const uint32_t entry = static_cast<uint32_t>(ChainLeft(a) * 116) & 0x3FFC;
  RisingLaunch(ctx, a, d, guest::ReadF32(table + 4 * entry),
               guest::ReadF32(table + 4 * ((entry + 4096) & 0x3FFF)));
  guest::Return(ctx);
}

// (A, D): a flat sweep.
GUEST_FUNCTION(0004B300) {
  const uint32_t a = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  StartFlight(d);
  const int32_t angle =
      static_cast<int32_t>(((AttackMagnitude(a) >> 1) & 0x7FFF) + 16384) * ChainLeft(a) / 64;
  StoreSpeeds(ctx, d, Real(ctx, angles::Cosine(angle)) * Fld(ctx, kSweepScale), Real(ctx, 0.0));
  guest::Return(ctx);
}

// (A, D): a steep raise, dropped by a constant when A is powered.
GUEST_FUNCTION(0004B3A0) {
  const uint32_t a = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  StartFlight(d);
  const uint32_t angle = 2 * ((AttackMagnitude(a) >> 3) & 0x1FFF) + 12288;
  Real v = Real(ctx, angles::Sine(angle)) * Fld(ctx, kRaiseLift);
  if (PhaseNotZero(a)) v = v - Fld(ctx, kDropOffset);
  StoreSpeeds(ctx, d, Real(ctx, angles::Cosine(angle)) * Fld(ctx, kRaiseScale), v);
  guest::Return(ctx);
}

// (A, D): a launch straight along the attack angle.
GUEST_FUNCTION(0004B480) {
  const uint32_t a = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  StartFlight(d);
  const uint32_t angle = 2 * ((AttackMagnitude(a) >> 3) & 0x1FFF);
  StoreSpeeds(ctx, d, Real(ctx, angles::Cosine(angle)) * Fld(ctx, kRaiseScale),
              Real(ctx, angles::Sine(angle)) * Fld(ctx, kRaiseScale));
  guest::Return(ctx);
}

// (A, D) -> D's new hit flags: side (4 front / 8 back of D's facing) and how
// squarely the two faced each other (1 within 30 degrees, 2 beyond 110).
GUEST_FUNCTION(0004B630) {
  const uint32_t a = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  uint32_t r = guest::Read32(d + kActorHitFlags) & 0xB0000000;
  const uint32_t facing = guest::Read32(d + kActorYaw0);
  const uint32_t own = guest::Read32(a + kActorYaw0) + guest::Read32(a + kActorYaw1);
  // The most negative offset keeps its sign through the absolute value.
  const bool wide = guest::WrapAbs(I32(a + kActorYaw1)) > 0x4000;
  uint32_t e = own;
  if (guest::Read32(a + kActorPitch) != 0) {
    e = guest::Read32(a + kActorYaw2) + guest::Read32(a + kActorYaw0);
    const int m = std::abs(static_cast<int16_t>(facing - e - 0x8000));
    if ((guest::Read32(d + kActorStatus) & 0x400000) == 0) {
      if (m > 0x4000 && wide) e = own;
    } else if (m <= 0x3FFF && wide) {
      r += 0x800000;
      e = own;
    }
  }
  const int16_t delta = static_cast<int16_t>(facing - e);
  r |= delta < 0 ? 8 : 4;
  const int f = 32768 - std::abs(static_cast<int>(delta));
  if (f <= 5460) {
    r |= 1;
  } else if (f > 20024) {
    r |= 2;
  }
  ctx.eax = r;
  guest::Return(ctx);
}

// (A, D) -> the hit's scale, 128 = 1.0; marks D's hit flags when it grows.
GUEST_FUNCTION(0004B730) {
  const uint32_t a = guest::Arg(ctx, 0), d = guest::Arg(ctx, 1);
  const uint32_t hit = d + kActorHitFlags;
  int32_t s = 128;
  const uint32_t flags = guest::Read32(hit);
  if ((flags & 0x20000000) != 0 ||
      ((flags & 0x10000000) != 0 && (guest::Read32(d + kActorStatus) & 0x20000000) == 0)) {
    guest::Write32(hit, guest::Read32(hit) | 0x8000000);
    s = 153;
  }
  const uint32_t move = guest::Read32(d + kActorMoveFlags);
  if (static_cast<int32_t>(move) < 0 &&
      (guest::Read32(d + kActorTimer624) != 0 || guest::Read32(d + kActorTimer620) != 0)) {
    guest::Write32(hit, guest::Read32(hit) | 0x8000000);
    s = s * 153 / 128;
  }
  if ((move & 0x30) == 0x20 && (guest::Read32(a + kActorAttack) & 0x40) != 0) {
    s *= 2;
  } else if ((guest::Read32(hit) & 0x2) != 0 || move == 0x402 || (move & 0x8) != 0) {
    s = s * 153 / 128;
  }
  ctx.eax = static_cast<uint32_t>(s);
  guest::Return(ctx);
}

namespace {

bool AttackLive(uint32_t a, uint32_t d) {
  if (guest::Read32(a + kActorDamageBase) == 0 || I32(a + kActorAttackSlot) == -1) return false;
  const uint32_t move = guest::Read32(d + kActorMoveFlags);
  if ((guest::Read32(a + kActorResetWord) & 0x800000) != 0) {
    if (static_cast<int16_t>(guest::Read16(a + kActorEvent)) < 0) return false;
    if ((move & 0x10008000) != 0 && I32(d + kActorMoveTime) <= I32(d + kActorTimeStep)) {
      return false;
    }
  }
  if (I32(d + kActorHitMarker) == -1 || (guest::Read8(d + kActorLocks) & 0x4) != 0) return false;
  const uint32_t attack = guest::Read32(a + kActorAttack);
  if ((attack & 0x2000000) != 0 && static_cast<int32_t>(guest::Read32(d + kActorStatus)) < 0) {
    return false;
  }
  if ((attack & 0x80) != 0) return (move & 0x30) != 0x20;
  if ((attack & 0x40) != 0) return (move & 0x4000) == 0;
  if ((attack & 0x100) != 0) return (move & 0x30) == 0;
  return true;
}

}  // namespace

// (A, D) -> 1 when A's attack can reach D now.
GUEST_FUNCTION(0004B810) {
  ctx.eax = AttackLive(guest::Arg(ctx, 0), guest::Arg(ctx, 1)) ? 1 : 0;
  guest::Return(ctx);
}

// (A, node) -> 1 when one of A's first 20 attack slots is bound to the node
// and enabled.
GUEST_FUNCTION(0004B8D0) {
  const uint32_t set = guest::Read32(guest::Arg(ctx, 0) + kActorAttackShapes);
  const uint32_t node = guest::Arg(ctx, 1);
  ctx.eax = 0;
  for (uint32_t k = 0; k < 20; ++k) {
    const uint32_t shape = ShapeAt(set, k);
    if ((guest::Read32(shape + kShapeFlags) & (kOff | kUnbound)) == 0 &&
        guest::Read32(shape + kShapeNode) == node) {
      ctx.eax = 1;
      break;
    }
  }
  guest::Return(ctx);
}
