// Actor commands that set the parameters the actor's own per-frame code
// moves and turns it by: a turning set-up, five 8.8 movement words, speed
// floats, and movement targets, rates and limits. They only store values.
#include "game/actors/actor_motion.h"
#include "game/maths/guest_floats.h"
#include "game/script/actor/actor_command.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::script::actor {

namespace {

using namespace game::actors;

constexpr uint32_t kWordBodies[] = {0xD6486, 0xD64AA, 0xD64C4, 0xD64DE, 0xD64F8};
constexpr guest::JumpTable kWordCases{"actor movement words", 0xD7EAC, kWordBodies};
constexpr uint32_t kSpeedBodies[] = {0xD67C3, 0xD67EA, 0xD6811, 0xD6833,
                                     0xD685D, 0xD689C, 0xD68BD, 0xD68E4};
constexpr guest::JumpTable kSpeedCases{"actor speeds", 0xD7ED0, kSpeedBodies};
constexpr uint32_t kTargetBodies[] = {0xD6D09, 0xD6F31, 0xD6D11, 0xD6DF2, 0xD6E2C, 0xD6D87,
                                      0xD6D1F, 0xD6D60, 0xD6E46, 0xD6E6F, 0xD6E9C, 0xD6F0A};
constexpr guest::JumpTable kTargetCases{"actor movement targets", 0xD7F34, kTargetBodies};

constexpr uint32_t kTurnFlags = 428, kTurnTarget = 432, kTurnRate = 436, kRateA = 440,
                   kTurnAmount = 476, kTurnSpeed = 488, kSideAngle = 404, kSpeedFactor = 408;
constexpr uint32_t kFastTurn = 0x4;                                 // +428
constexpr uint32_t kTurnRequested = 0x8000000, kTurning = 0x20000;  // +292
constexpr int32_t kTimeStepToTurn = 2912;
// The limits of the lift rate: thresholds of the image, values of the code.
constexpr uint32_t kLiftHigh = 0x142A90, kLiftLow = 0x142A94;
constexpr uint32_t kLiftHighValue = 0x3FA00000, kLiftLowValue = 0xBEC80000;  // 1.25, -0.390625

}  // namespace

uint32_t TurningSetup(ActorCommand& a) {
  const uint32_t act = a.actor, b2 = a.B2(), b3 = a.B3();
  const int32_t v = a.H(4) * 16;
  const uint32_t old = U32(act, kTurnFlags);
  // The bit is cleared first, so it is set afterwards only when b2 has its top bit.
  guest::Write32(act + kTurnFlags, old & ~kFastTurn);
  int32_t speed = 0;
  if (b2 != 0) {
    // b2 = 0x85 gives speed 5, stored as 1280, and the fast bit. 0x80 sets the fast bit with speed
    // 0, so the turning bit in the status is cleared.
    speed = static_cast<int32_t>(b2 & 0x7F);
    if (b2 & 0x80) guest::Write32(act + kTurnFlags, old | kFastTurn);
  } else {
    const auto r = static_cast<int32_t>(
        guest::Call(a.ctx(), sub_00051D00, {act, U32(act, kActorTargetAngle)}));
    // The sign is dropped, so only the size of the angle decides whether to turn.
    const int32_t m = r < 0 ? -r : r;
    auto divided = [&] {
      // At time step 256 the divisor is 2912: h4 = 1000 gives v = 16000 and a speed of 5. A
      // divisor of 0 gives speed 0 through Quotient.
      const int32_t d = S32(act, kActorTimeStep) * kTimeStepToTurn / 256;
      return Quotient(v, d, "turning set-up");
    };
    // With b3 set the actor turns only while v is below the angle, otherwise only while v is above
    // it. Equal values mean no turn either way.
    if (b3 != 0)
      speed = v < m ? divided() : 0;
    else
      speed = v <= m ? 0 : divided();
  }
  Put(act, kTurnAmount, v);
  Put(act, kTurnSpeed, speed * 256);
  uint32_t status = (U32(act, kActorStatus) & ~kTurnRequested) | (b3 != 0 ? kTurnRequested : 0);
  // The turning bit follows the speed, so the stored speed and this bit agree after each set-up.
  status = speed != 0 ? status | kTurning : status & ~kTurning;
  guest::Write32(act + kActorStatus, status);
  return a.Next(8);
}

uint32_t MovementWords(ActorCommand& a) {
  const uint32_t act = a.actor;
  // The script gives whole numbers and the words are 8.8, so 3 is stored as 768.
  const int32_t v = a.H(4) * 256;
  uint32_t next = a.Next(8);
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index >= 5) return next;
  switch (NestedCase(a, kWordCases, index, next)) {
    case 0:
      // A negative timer is not overwritten, the same rule that Gain and Gauge keep.
      if (S32(act, kActorDownTimer) >= 0) Put(act, kActorDownTimer, v);
      break;
    case 1:
      Put(act, kActorHitLock, v);
      break;
    case 2:
      Put(act, kActorEscapeCount, v);
      break;
    case 3:
      Put(act, kActorReactionTimer, v);
      break;
    case 4:
      Put(act, kActorEscapesPending, v);
      break;
  }
  return next;
}

uint32_t Speeds(ActorCommand& a) {
  const X86Context& ctx = a.ctx();
  const uint32_t act = a.actor;
  const int32_t v = a.H(4);
  const Real rv = Int(ctx, v), k = K(ctx, kPercent);
  uint32_t next = a.Next(8);
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index > 7) return next;
  switch (NestedCase(a, kSpeedCases, index, next)) {
    case 0:
      // The present value is scaled in place, so running the command twice scales it twice.
      PutF(act, kActorRise, rv * Fl(ctx, act, kActorRise) * k);
      break;
    case 1:
      PutF(a.opponent, kActorRise, rv * Fl(ctx, a.opponent, kActorRise) * k);
      break;
    case 2:
      Put(act, kActorLaunchAngle, v * 16 + S32(act, kActorFacing));
      break;
    case 3:
      Put(act, kActorLaunchAngle, v * 16 + S32(act, kSideAngle) + S32(act, kActorFacing));
      break;
    case 4: {
      PutF(act, kActorDamping, rv * k);
      // Lift is read before it is zeroed, and its size without sign moves into the rise. The
      // integer 0 stored next has the same bits as the float 0.0.
      const Real x = Fl(ctx, act, kActorLift);
      Put(act, kActorLift, 0);
      PutF(act, kActorRise, maths::Abs(x) + Fl(ctx, act, kActorRise));
      break;
    }
    case 5:
      PutF(act, kActorDamping, rv * k);
      break;
    case 6:
      // The product starts from the actor's speed factor, not from the old rise, so repeating it
      // gives the same rise.
      PutF(act, kActorRise, Fl(ctx, act, kSpeedFactor) * rv * k);
      break;
    case 7:
      // Here v is a divisor: 4 gives a quarter of the speed factor.
      PutF(act, kActorRise, Fl(ctx, act, kSpeedFactor) / rv);
      break;
  }
  return next;
}

uint32_t MovementTargets(ActorCommand& a) {
  const X86Context& ctx = a.ctx();
  const uint32_t act = a.actor;
  const int32_t v = a.H(4), w = a.H(6);
  uint32_t next = a.Next(8);
  const auto index = static_cast<uint32_t>(a.SignedB2());
  if (index > 11) return next;
  switch (NestedCase(a, kTargetCases, index, next)) {
    case 0:
      Put(act, kTurnTarget, v * 16);
      PutF(act, kTurnRate, F(ctx, w));
      break;
    case 1:
      Put(act, kTurnTarget, v * 16 + S32(act, kActorTargetAngle));
      PutF(act, kTurnRate, F(ctx, w));
      break;
    case 2:
      Put(act, kActorImpulse, v * 16);
      PutF(act, kActorLift, F(ctx, w));
      break;
    case 3: {
      const uint32_t sum =
          static_cast<uint32_t>(v * 16) + static_cast<uint32_t>(guest::Read16(act + kSideAngle));
      // The sum wraps at 16 bits and is stored with its sign: v = 1000 gives 16000, and a side
      // angle of 20000 makes 36000, stored as -29536.
      Put(act, kActorImpulse, static_cast<int16_t>(sum & 0xFFFF));
      PutF(act, kActorLift, F(ctx, w));
      break;
    }
    case 4:
      Put(act, kActorImpulse, v * 16);
      break;
    case 5: {
      Put(act, kActorImpulse, S32(act, kActorTargetAngle));
      // The distance to cover is the smaller of the script's and the actor's. With 6 asked, 4
      // present and w = 8, the lift is 4 / 8 = 0.5.
      const Real s = G(ctx, v), limit = Fl(ctx, act, kActorDistance);
      PutF(act, kActorLift, (s < limit ? s : limit) / Int(ctx, w));
      break;
    }
    case 6:
      // Both values are stored with the opposite sign, so a positive script value gives a negative
      // speed and change.
      PutF(act, kActorSpeed, -F(ctx, v));
      PutF(act, kActorSpeedChange, -F(ctx, w));
      break;
    case 7:
      PutF(act, kRateA, F(ctx, v));
      break;
    case 8:
      PutF(act, kActorSpeedChange, -F(ctx, v));
      break;
    case 9:
      PutF(act, kActorLift, F(ctx, v) + Fl(ctx, act, kActorLift));
      break;
    case 10: {
      const Real x = F(ctx, v) + Fl(ctx, act, kActorLift);
      // The sum is stored first and replaced only if it passes a threshold; a sum equal to one
      // stays. The test uses x before it is rounded to a 32-bit float.
      PutF(act, kActorLift, x);
      if (x > K(ctx, kLiftHigh))
        guest::Write32(act + kActorLift, kLiftHighValue);
      else if (x < K(ctx, kLiftLow))
        guest::Write32(act + kActorLift, kLiftLowValue);
      break;
    }
    case 11:
      // The old lift is a factor, so a lift of 0 stays 0 whatever v is, and repeated use
      // compounds.
      PutF(act, kActorLift, Int(ctx, v) * Fl(ctx, act, kActorLift) * K(ctx, kPercent));
      break;
  }
  return next;
}

}  // namespace game::script::actor
