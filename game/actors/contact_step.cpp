// The contact step settles, once a frame for a pair of fighters, what their
// current moves did to each other: a forced hit, a hold and its escape, a
// clean hit, a miss or a trade. It only writes result bits and attack
// fields; the state machine acts on them in its later steps.
#include <cstdint>
#include <tuple>
#include <utility>

#include "game/actors/actor_motion.h"
#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/button_input.h"
#include "game/actors/command_matching.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "game/model/motion/motion.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Call;
using guest::Read32;
using guest::Write32;
using maths::Fld;
using maths::Real;

constexpr uint32_t kSettled = 0x200;  // +0: the pair was settled this frame

// Result word (+308).
constexpr uint32_t kSpecialHit = 0x100, kLanded = 0x400000, kWasHit = 0x800000, kMissed = 0x600000,
                   kHoldBroken = 0x4000000;
// Attack flags (the special slot, +2008).
constexpr uint32_t kForced = 0x8000, kReportMiss = 0x4000, kMarkSpecial = 0x100000,
                   kHeightCheck = 0x100, kReachCheck = 0x80, kHitsStanding = 0x1000,
                   kHitsCrouching = 0x2000, kNeedsDown = 0x200, kNeedsOther = 0x400,
                   kNeedsLow = 0x800;
// Holds (+288).
constexpr uint32_t kHolding = 0x40000000, kBeingHeld = 0x100000;
constexpr uint32_t kNoSettling = 0x10000, kUnhittable = 0x40000000;  // +296
constexpr uint32_t kNoContact = 0x6000000;                           // +292
constexpr int32_t kFacing = 2730;                                    // 15 degrees either side

constexpr uint32_t kReachBonusA = 0x13FD18, kReachBonusB = 0x140BE0, kReachBonusC = 0x140BE4;
constexpr uint32_t kHeightTolerance = 0x141AB0, kHeightReach = 0x140DA0;

constexpr uint32_t kStatusRecord = 44;  // of the MatchRecord: the scene object
constexpr uint32_t kGaugeFullFlag = 0x20, kBurstFlag = 0x10, kBurstDone = 0x20000;

constexpr uint32_t kHitBy = 2022;  // s16: the move that hit this actor

uint32_t U(uint32_t address) {
  return Read32(address);
}
void Or(uint32_t address, uint32_t bits) {
  Write32(address, Read32(address) | bits);
}
int32_t S32(uint32_t address) {
  return static_cast<int32_t>(Read32(address));
}
int16_t S16(uint32_t address) {
  return static_cast<int16_t>(guest::Read16(address));
}

// The first form bit found decides, in the order written, and no bit gives a bonus of 0. Bonuses
// are not added up.
Real ReachBonus(X86Context& ctx, uint32_t actor) {
  const uint32_t form = U(actor + kActorResetWord);
  if (form & 0x2000000) return Fld(ctx, kReachBonusA);
  if (form & 0x4000000) return Fld(ctx, kReachBonusB);
  if (form & 0x8000000) return Fld(ctx, kReachBonusC);
  return Fld(ctx, maths::kZero);
}

Real Abs(Real v) {
  return maths::Abs(v);
}

void ToggleMotion(X86Context& ctx, uint32_t actor) {
  guest::Call(ctx, sub_00072CC0, {U(actor + kActorMotionPlayer)});
}

// The attacker's move landed on the defender.
void Land(uint32_t attacker, uint32_t defender) {
  Or(attacker + kActorControlFlags, kLanded);
  Or(defender + kActorControlFlags, kWasHit);
  guest::Write16(defender + kHitBy, guest::Read16(attacker + kSpecialId));
}

// Whether the held side H breaks the hold that the other keeps this frame.
bool HoldBreaks(X86Context& ctx, uint32_t a, uint32_t b, uint32_t h) {
  // Any of these breaks the hold without input from the held side. The heights must be exactly
  // equal for the hold to last; a small difference is enough to end it.
  if ((U(h + kActorStatus) & 0x80000) ||
      !(Fld(ctx, a + kActorHeight) == Fld(ctx, b + kActorHeight)) ||
      (U(h + kActorResetWord) & 0x200)) {
    return true;
  }
  if (S32(h + kActorEscapesPending) <= 0) return false;
  const uint32_t needs = U(h + kActorHitFlags);
  // All five bits together mean that a pending escape succeeds with no button or direction.
  if ((needs & 0x40000F) == 0x40000F) return true;
  if ((guest::Read16(h + kPressed) & 0x270) == 0) return false;
  // A press spends the pending escapes before the direction is checked, so a wrong direction uses
  // up the attempt.
  Write32(h + kActorEscapesPending, 0);
  if ((needs & 0x400000) == 0) return false;
  const uint32_t held = guest::Read16(h + kHeld);
  // Only the lowest of these three bits that is set counts. With needs 0x400005, bit 1 alone
  // decides: held 0x1 breaks the hold and held 0x4 does not.
  for (uint32_t bit : {1u, 2u, 4u}) {
    if (needs & bit) return (held & bit) != 0;
  }
  if ((needs & 0x8) && (held & 0x8) == 0) return false;
  // With none of the four direction bits asked for, the press must come with all four released.
  if ((needs & 0x8) == 0 && (held & 0xF) != 0) return false;
  return true;
}

}  // namespace

GUEST_FUNCTION(0006CC10) {
  // The result goes onto the x87 stack, where guest::CallFloat picks it up for the contact test.
  x87::Push(ctx, ReachBonus(ctx, Arg(ctx, 0)).value());
  guest::Return(ctx);
}

GUEST_FUNCTION(0006CC50) {
  const uint32_t a = Arg(ctx, 0), b = Arg(ctx, 1);
  const uint32_t own = NodeScene(U(a + kActorInstance), 6);
  const uint32_t other = U(b + kActorInstance);
  // Two 12-byte vectors, at 0 and 12. Their y is written as zero, so height plays no part in the
  // distance.
  game::render_device::Locals points(ctx, 24);
  maths::StoreVec3(points.at(0),
                   {Fld(ctx, own + kSceneX), Fld(ctx, maths::kZero), Fld(ctx, own + kSceneZ)});
  Real nearest(ctx, 0);
  bool first = true;
  // Node 6 of the first actor is measured against nodes 6 and 3 of the second, and the smaller
  // result is returned. Swapping the arguments can therefore change the answer.
  for (uint32_t node : {6u, 3u}) {
    const uint32_t scene = NodeScene(other, node);
    maths::StoreVec3(points.at(12), {Fld(ctx, scene + kSceneX), Fld(ctx, maths::kZero),
                                     Fld(ctx, scene + kSceneZ)});
    const Real d(ctx, guest::CallFloat(ctx, sub_00033980, {points.at(0), points.at(12)}));
    // The first distance is taken unconditionally, because nearest starts at 0 and no distance
    // would be below that.
    if (first || d < nearest) nearest = d;
    first = false;
  }
  x87::Push(ctx, nearest.value());
  guest::Return(ctx);
}

GUEST_FUNCTION(0006A100) {
  uint32_t full = 0;
  if (const uint32_t match = U(kMatchRecordPointer)) {
    if (const uint32_t status = U(match + kStatusRecord)) {
      const uint32_t f = U(status);
      // Flags 0x20 count as full and 0x30 do not, but 0x20030 do again. A null match or status
      // pointer gives 0.
      full = (f & kGaugeFullFlag) && (!(f & kBurstFlag) || (f & kBurstDone));
    }
  }
  ctx.eax = full;
  guest::Return(ctx);
}

// Judges a's pending special against b: 0 means the attack is not in play, -1 that it misses, 1
// that it lands. The caller leaves the slot alone on 0 but clears its flags on -1 and 1, so moving
// a test between the 0 and -1 groups changes whether the attack stays pending.
GUEST_FUNCTION(0006CD30) {
  const uint32_t a = Arg(ctx, 0), b = Arg(ctx, 1);
  const uint32_t attack = U(a + kSpecialFlags);
  const uint32_t a288 = U(a + kActorMoveFlags), a292 = U(a + kActorStatus);
  const uint32_t b288 = U(b + kActorMoveFlags), b292 = U(b + kActorStatus);
  const auto result = [&](int32_t r) {
    ctx.eax = static_cast<uint32_t>(r);
    guest::Return(ctx);
  };
  const uint16_t held = guest::Read16(a + kHeld), pressed = guest::Read16(a + kPressed);
  // A negative id is the cleared slot. Bit 0x200 held from an earlier frame blocks the attack,
  // while one newly pressed this frame does not.
  if (S16(a + kSpecialId) < 0 || attack == 0 || S32(a + kActorAttackLock) > 0 ||
      ((pressed & 0x200) == 0 && (held & 0x200))) {
    return result(0);
  }
  if ((a292 & 0x80000) == 0 && (b292 & 0x80000)) return result(0);
  if ((b288 & 0x10000000) && (b292 & 0x40000) == 0 && (U(b + kActorAttack) & 0x8000) == 0) {
    return result(0);
  }
  if ((a292 & 0x40) || (a288 & 0x1040400)) return result(0);

  // The defender's reach bonus, from its routine.
  const auto reach = [&] {
    // The second term is the attacker's own value, which the matcher scaled when it filled the
    // special slot.
    return Real(ctx, guest::CallFloat(ctx, sub_0006CC10, {b})) + Fld(ctx, a + kSpecialValue);
  };
  const Real height_diff = Abs(Fld(ctx, a + kActorHeightDiff));
  if (attack & kHeightCheck) {
    const Real reach_a = reach();
    // Node 3 of both fighters must be at least the tolerance above a's height; one of them below
    // it is enough to refuse.
    const Real h = Fld(ctx, a + kActorHeight) + Fld(ctx, kHeightTolerance);
    const Real a3 = Fld(ctx, NodeScene(U(a + kActorInstance), 3) + kSceneY);
    const Real b3 = Fld(ctx, NodeScene(U(b + kActorInstance), 3) + kSceneY);
    if (h > a3 || h > b3 || reach_a < height_diff || (a292 & 0x80) == 0 || (a288 & 0x1000) == 0 ||
        (a288 & 0x4000)) {
      return result(0);
    }
  }
  // s is bits 8 to 15 of the status word, so the test of s & 0x40 below is a test of bit 0x4000
  // there.
  const uint32_t s = (a292 >> 8) & 0xFF;
  if (attack & kReachCheck) {
    if (height_diff > Fld(ctx, kHeightReach)) return result(0);
    // Bit 0x800 refuses in both branches; bit 0x2000 matters only together with 0x1000.
    if (a288 & 0x1000) {
      if (a288 & (0x2000 | 0x800)) return result(0);
    } else if (a288 & 0x800) {
      return result(0);
    }
  }
  if ((a288 & 0xA0000000u) == 0xA0000000u || (s & 0x40) == 0) return result(0);

  // One of the four conditions is enough. From this point on a failure is -1: the attack was
  // really made and is used up.
  const bool hittable = ((b292 & 0x400000) && (b288 & 0x80080000u) != 0x80080000u) ||
                        (b288 & 0x80000000u) == 0 || (U(b + kActorAttack) & 0x8000) ||
                        S32(b + kActorIdle) > 0;
  if (S32(b + kActorHitLock) != 0 || (U(b + kActorLocks) & kUnhittable) || !hittable) {
    return result(-1);
  }
  const Real dist(ctx, guest::CallFloat(ctx, sub_0006CC50, {a, b}));
  // A distance equal to the reach still connects.
  if (reach() < dist) return result(-1);

  const int32_t angle = S32(a + kActorTargetAngle);
  if (angle >= -kFacing && angle <= kFacing) {
    const bool crouching = (b292 & 0x400000) != 0;
    const bool fits =
        ((attack & kHitsStanding) && !crouching) || ((attack & kHitsCrouching) && crouching);
    if (fits) {
      const bool low = (b292 & 0x40000) != 0;
      // An attack with none of the three kNeeds bits never connects. kNeedsLow is looked at only
      // when kNeedsOther is clear, and kNeedsDown rules out a low defender even if another
      // condition holds. For example, attack 0x1400 lands on a standing defender that is not low
      // and has one of the 0x30 bits.
      const bool connects = ((attack & kNeedsDown) && (b288 & 1)) ||
                            ((attack & kNeedsOther) && !low && (b288 & 0x30)) ||
                            (!(attack & kNeedsOther) && (attack & kNeedsLow) && low);
      if (!((attack & kNeedsDown) && low) && connects) return result(1);
    }
  }
  return result(-1);
}

GUEST_FUNCTION(0006CFB0) {
  const uint32_t a = Arg(ctx, 0);
  const uint32_t b = U(a + kActorOpponent);
  if (b == 0 || U(b + kActorInstance) == 0 || (U(a + kActorFlags) & kSettled) ||
      (U(b + kActorFlags) & kSettled)) {
    guest::Return(ctx);
    return;
  }
  // Both are marked before any other exit, so a second call for the pair, from either side,
  // returns above while the marks stand.
  Or(a + kActorFlags, kSettled);
  Or(b + kActorFlags, kSettled);

  // A full gauge cancels every attack but a forced one.
  if (guest::Call(ctx, sub_0006A100, {0}) != 0) {
    // Clearing the slot sets its id to -1, which makes the contact test below answer 0 for that
    // side.
    if ((U(a + kSpecialFlags) & kForced) == 0) Call(ctx, sub_00069900, {a});
    if ((U(b + kSpecialFlags) & kForced) == 0) Call(ctx, sub_00069900, {b});
  }
  // kForced is the same bit as the matcher's kSpecialKeep, so a forced attack cannot have been
  // replaced by a new command. If both sides are forced, only a's lands here and b's slot is left
  // as it is.
  for (auto [attacker, defender] : {std::pair{a, b}, std::pair{b, a}}) {
    if (U(attacker + kSpecialFlags) & kForced) {
      Land(attacker, defender);
      Write32(attacker + kSpecialFlags, 0);
      ToggleMotion(ctx, a);
      ToggleMotion(ctx, b);
      guest::Return(ctx);
      return;
    }
  }
  if (U(a + kActorLocks) & kNoSettling) {
    guest::Return(ctx);
    return;
  }
  const uint32_t a288 = U(a + kActorMoveFlags), b288 = U(b + kActorMoveFlags);
  // Any hold bit on either side keeps the pair out of the ordinary contact test, even when the
  // bits do not form a holder and a held side; held then stays 0 and nothing happens.
  if ((a288 | b288) & (kHolding | kBeingHeld)) {
    uint32_t held = 0;
    if ((a288 & kHolding) && (b288 & kBeingHeld))
      held = b;
    else if ((a288 & kBeingHeld) && (b288 & kHolding))
      held = a;
    if (held != 0 && HoldBreaks(ctx, a, b, held)) {
      Write32(held + kActorEscapeCount, 0);
      Write32(held + kActorEscapesPending, 0);
      Or(a + kActorControlFlags, kHoldBroken);
      Or(b + kActorControlFlags, kHoldBroken);
    }
    guest::Return(ctx);
    return;
  }
  if ((U(a + kActorStatus) & kNoContact) || (U(b + kActorStatus) & kNoContact)) {
    guest::Return(ctx);
    return;
  }
  // Both verdicts are taken before anything is written, so each side is judged on the same state
  // and the order of the pair does not matter.
  const int32_t r1 = static_cast<int32_t>(Call(ctx, sub_0006CD30, {a, b}));
  const int32_t r2 = static_cast<int32_t>(Call(ctx, sub_0006CD30, {b, a}));
  if (r1 == 0 && r2 == 0) {
    guest::Return(ctx);
    return;
  }
  if (r1 == r2) {
    // A trade or a double miss: neither lands.
    for (uint32_t x : {a, b}) {
      // kMissed is two bits and shares 0x400000 with kLanded, so that bit alone does not tell a
      // miss from a hit; 0x200000 does.
      if (U(x + kSpecialFlags) & kReportMiss) Or(x + kActorControlFlags, kMissed);
    }
    Write32(a + kSpecialFlags, 0);
    Write32(b + kSpecialFlags, 0);
    guest::Return(ctx);
    return;
  }
  // The verdicts differ here, so at most one side lands. A verdict of 0 matches neither branch and
  // leaves that side's attack pending.
  for (auto [attacker, defender, r] : {std::tuple{a, b, r1}, std::tuple{b, a, r2}}) {
    if (r == -1) {
      if (U(attacker + kSpecialFlags) & kReportMiss) Or(attacker + kActorControlFlags, kMissed);
      Write32(attacker + kSpecialFlags, 0);
    } else if (r == 1) {
      if (U(attacker + kSpecialFlags) & kMarkSpecial)
        Or(attacker + kActorControlFlags, kSpecialHit);
      // Land needs the attacker's special id, so it runs while the slot still describes this move;
      // only the flags are cleared afterwards.
      Land(attacker, defender);
      Write32(attacker + kSpecialFlags, 0);
      ToggleMotion(ctx, a);
      ToggleMotion(ctx, b);
    }
  }
  guest::Return(ctx);
}
