// The workers the fighters' script families call to set ActorRecord fields:
// script timings, the time step, hit strength and hit sound, the motion's
// time window, move timers, the start of a queued move and the move table's
// words.
#include "game/actors/actor_steps.h"
#include "game/actors/actor_utility.h"
#include "game/actors/decisions.h"
#include "game/maths/guest_floats.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using namespace game::actors::decision;
using guest::Arg;
using guest::Call;
using maths::Fld;
using maths::Real;

// Each guest entry point unpacks its arguments, writes fields of the actor record and leaves a
// result for the calling script. Script times are kept shifted left by 8, and -1 stands for a time
// that is not set. The opponent's record is read for window matching and attack starts, and
// receives the hit class of a blow. Status bit 0x10 links two of the workers: matching the
// opponent's window sets it, the plain window setters then do nothing, and starting a queued move
// clears it. That start also resets the windows, timers and attack slot the other workers fill in.
GUEST_DECLARE(0004C790);  // (actor) attack shapes off

namespace {

constexpr uint32_t kFramesToTime = 0x1416D4;  // float
constexpr uint32_t kMotionFacing = 0, kMotionTime = 12, kMotionKey = 28, kKeyEnd = 12;
// Equal to one unit of a script time after its shift by 8.
constexpr int32_t kNormalStep = 256;

// Hit strength: the four modes, then the hit sound's four classes.
constexpr uint32_t kStrengthBodies[] = {0x36AC5, 0x36ACB, 0x36AF1, 0x36B8D,
                                        0x36B98, 0x36BA3, 0x36BAE};
// One table serves two lookups: the mode picks among entries 0 to 3, and the class byte from
// kSoundClasses picks from entry 4 upwards.
constexpr guest::JumpTable kStrengthCases{"hit strength", 0x36BD0, kStrengthBodies};
// Indexed by the masked flags themselves, so only offsets 0, 8, 16, 24 and 32 are read.
constexpr uint32_t kSoundClasses = 0x36BF0;  // byte table over attack flags & 0x38
// The order must match kStrengthBodies, since Case returns a position in that list.
enum StrengthCase { kSet, kAdd, kScaledSet, kSound272, kSound273, kSoundByStrength, kSound274 };

constexpr uint32_t kSoundCodeBodies[] = {0x37401, 0x37408, 0x37410, 0x37418, 0x37420};
constexpr guest::JumpTable kSoundCodes{"move sound codes", 0x37450, kSoundCodeBodies};

uint32_t MotionRecord(uint32_t actor) {
  return R(actor + kActorPartMap);
}
uint32_t MotionEnd(uint32_t actor) {
  return R(MotionRecord(actor) + kMotionKey) + kKeyEnd;
}

// Stores the hit sound of one class; false when the class's entry was code
// the routine does not know, which has then run in its place.
bool StoreHitSound(X86Context& ctx, uint32_t actor, uint32_t entry) {
  int32_t sound;
  switch (kStrengthCases.Case(entry)) {
    case kSound272:
      sound = 272;
      break;
    case kSound273:
      sound = 273;
      break;
    case kSound274:
      sound = 274;
      break;
    case kSoundByStrength: {
      const int32_t strength = S(actor + kActorSpark);
      // Strength 20 gives 272, 21 to 25 give 273, and 26 or more gives 274.
      sound = strength >= 26 ? 274 : strength >= 21 ? 273 : 272;
      break;
    }
    default:
      kStrengthCases.Jump(ctx, entry);
      return false;
  }
  W(actor + kActorHitSound, sound);
  return true;
}

bool HitStrength(X86Context& ctx, uint32_t actor, uint32_t mode, int32_t v, int32_t w) {
  // s is the amount the running total receives. Only the scaled mode changes it, so a mode above 3
  // leaves the strength field alone but still adds v to the total.
  int32_t s = v;
  if (mode <= 3) {
    switch (kStrengthCases.Case(mode)) {
      case kSet:
        W(actor + kActorSpark, v);
        W(actor + kActorDamageBase, w);
        break;
      case kAdd:
        W(actor + kActorSpark, S(actor + kActorSpark) + v);
        W(actor + kActorDamageBase, S(actor + kActorDamageBase) + w);
        break;
      case kScaledSet: {
        const int32_t gauge = S(actor + kActorGauge);
        // The result is v times t / 153590. With an empty gauge, v = 20 becomes 10 when control
        // bit 0x100 is set (76795 is half the divisor) and 14 when it is clear.
        const int32_t t =
            (R(actor + kActorControlFlags) & 0x100) ? 2 * gauge + 76795 : 4 * gauge + 107513;
        // imul keeps the low 32 bits; idiv truncates toward zero.
        const auto product =
            static_cast<int32_t>(static_cast<uint32_t>(t) * static_cast<uint32_t>(v));
        s = product / 153590;
        W(actor + kActorSpark, s);
        W(actor + kActorDamageBase, w);
        break;
      }
      case guest::JumpTable::kUnknown:
        kStrengthCases.Jump(ctx, mode);
        return false;
      default:
        // An entry that leads to a sound body stores the sound and nothing else; the total and the
        // opponent's hit class stay as they were.
        return StoreHitSound(ctx, actor, mode);
    }
  }
  // The total is a 16-bit field, so the sum wraps at 65536.
  guest::Write16(actor + kActorStrengthTotal,
                 static_cast<uint16_t>(guest::Read16(actor + kActorStrengthTotal) + s));
  W(R(actor + kActorOpponent) + kActorHitClass, (R(actor + kActorAttack) & 0x10000000) ? 267 : 256);
  const uint32_t p = R(actor + kActorAttack) & 0x38;
  // The mask leaves multiples of 8, so this takes 40, 48 and 56. They go by the strength just
  // stored, which is why the mode switch must run first: 15 raised by 10 counts as 25 and gives
  // 273.
  if (p > 32) {
    const int32_t strength = S(actor + kActorSpark);
    W(actor + kActorHitSound, strength >= 26 ? 274 : strength >= 21 ? 273 : 272);
    return true;
  }
  // Adding 4 steps over the mode entries at the start of the shared table.
  return StoreHitSound(ctx, actor, 4 + guest::ByteTableEntry(kSoundClasses, p));
}

void TimeWindow(X86Context& ctx, bool damped) {
  const uint32_t actor = Arg(ctx, 0);
  // A window matched to the opponent stays in force; MatchOpponentWindow sets this bit.
  if (R(actor + kActorStatus) & 0x10) return;
  const Real start = maths::FloatArg(ctx, 1), end = maths::FloatArg(ctx, 2);
  const Real frames = Real(ctx, static_cast<int32_t>(Arg(ctx, 3))) * Fld(ctx, kFramesToTime);
  const Real span = end - start;
  maths::Fstp(actor + kActorWindowStart, start);
  maths::Fstp(actor + kActorWindowEnd, end);
  // The factor is the span covered per unit of time. The damped form adds the span to the divisor,
  // so a span of 10 over a time of 10 gives 0.5 instead of 1.
  maths::Fstp(actor + kActorWindowFactor, span / (damped ? frames + span : frames));
}

int32_t FrameOf(X86Context& ctx, uint32_t time_address) {
  // The time is passed as its raw float bits.
  return static_cast<int32_t>(Call(ctx, sub_00037820, {guest::Read32(time_address)}));
}

void MatchOpponentWindow(X86Context& ctx, uint32_t actor, int32_t n) {
  const uint32_t o = R(actor + kActorOpponent);
  const int32_t left = S(o + kActorScriptFrames);
  // A negative count means the opponent has no script time set, so the actor's window and status
  // are left alone.
  if (left < 0) return;
  Or(actor + kActorStatus, 0x10);
  // With a count of 0 the rest of the opponent's motion is used, counting the current frame: end
  // frame 40 and current frame 30 give 11.
  const int32_t r =
      left != 0 ? left
                : FrameOf(ctx, MotionEnd(o)) - FrameOf(ctx, MotionRecord(o) + kMotionTime) + 1;
  const int32_t frames = S(o + kActorScriptTiming) + n + r;
  const Real now = Fld(ctx, MotionRecord(actor) + kMotionTime);
  const Real end = Fld(ctx, MotionEnd(actor));
  maths::Fstp(actor + kActorWindowStart, now);
  maths::Fstp(actor + kActorWindowEnd, end);
  // Taken from the stored fields, so the factor agrees with the window as it was saved.
  const Real span = Fld(ctx, actor + kActorWindowEnd) - Fld(ctx, actor + kActorWindowStart);
  maths::Fstp(actor + kActorWindowFactor, span / (Real(ctx, frames) * Fld(ctx, kFramesToTime)));
}

int32_t StartQueuedMove(X86Context& ctx, uint32_t actor) {
  const uint32_t flags = actor + kActorFlags, status = actor + kActorStatus;
  // In phase 3 with this move flag the queued move is not taken over, but a move already in
  // kActorMove can still start below.
  if (!(Phase(actor) == 3 && (R(actor + kActorMoveFlags) & 0x1000000))) {
    if (R(flags) & 0x800) {
      Clear(flags, 0x800);
      W(actor + kActorMove, S(actor + kActorQueuedMove));
    }
    // This queue flag also needs status bit 0x10000000, and stays set until that bit is there. The
    // test must come before the status mask below, which clears the bit.
    if ((R(flags) & 0x1000) && (R(status) & 0x10000000)) {
      Clear(flags, 0x1000);
      W(actor + kActorMove, S(actor + kActorQueuedMove));
    }
  }
  const int32_t m = S(actor + kActorMove);
  // The queue flags and kActorMove may have changed by now even though 0 is returned.
  if (m < 0 || m == S(actor + kActorPreviousMove)) return 0;
  if (m > 143) {
    guest::Write32(status, R(status) & 0xEFFFBFFC);
    // Adding 3952 and masking is the same as subtracting 144 modulo 4096: move 150 gives command
    // 6. It undoes the 144 that 00038A50 adds to a matched command.
    W(actor + kActorCommand, (m + 3952) & 0xFFF);
  }
  // The mask includes bit 0x10, which lets TimeWindow set windows again.
  Clear(status, 0x38038);
  guest::Write32(actor + kActorLocks, R(actor + kActorLocks) & 0x91CFFE2E);
  Clear(actor + kActorControlFlags, 0x2010);
  if (m > 8191) {
    // The mask above has just cleared bit 0x100, so adding 256 sets it without a carry. Move 8200
    // is stored as 8.
    W(actor + kActorLocks, S(actor + kActorLocks) + 256);
    W(actor + kActorMove, m - 8192);
  } else if (m > 4095) {
    Or(actor + kActorLocks, 0x10000000);
  }
  for (uint32_t field :
       {kActorWindowStart, kActorWindowEnd, kActorWindowFactor, kActorMoveWordA, kActorMoveWordB}) {
    W(actor + field, 0);
  }
  W(actor + kActorAttackSlot, -1);
  W(actor + kActorIdle, -1);
  Call(ctx, sub_0004C790, {actor});
  for (uint32_t field : {kActorHitMarker, kActorTimer624, kActorTimer620, kActorTimeAccumulator,
                         kActorMoveTime, kActorScriptTiming}) {
    W(actor + field, 0);
  }
  W(actor + kActorScriptFrames, -1);
  return 1;
}

int32_t SoundCode(X86Context& ctx, uint32_t actor, int32_t code) {
  const uint32_t t = R(actor + kActorMoveTable);
  // Outside sub-state 0, codes 540 to 543 all give the one word at +12, while 538 and 539 come
  // back unchanged.
  if (!SubStateZero(actor)) return code >= 540 && code <= 543 ? S(t + 12) : code;
  if (code < 538 || code > 543) return code;
  const uint32_t index = static_cast<uint32_t>(code - 538);
  switch (kSoundCodes.Case(index)) {
    case 0:
      return S(t + 0);
    case 1:
      return S(t + 4);
    case 2:
      return S(t + 8);
    case 3:
      return S(t + 16);
    case 4:
      // The word depends on bit 0x100 of what the called routine returns.
      return (Call(ctx, sub_0001D8D0) & 0x100) ? S(t + 44) : S(t + 48);
    default:
      kSoundCodes.Jump(ctx, index);
      return kJumped;
  }
}

}  // namespace

GUEST_FUNCTION(00036710) {
  const int32_t v = static_cast<int32_t>(Arg(ctx, 1)) << 8;
  W(Arg(ctx, 0) + kActorScriptTiming, v);
  Result(ctx, v);
}

GUEST_FUNCTION(00036730) {
  const uint32_t actor = Arg(ctx, 0);
  const int32_t v = static_cast<int32_t>(Arg(ctx, 1));
  // Negative input stores -1 unshifted, the value MatchOpponentWindow tests for, and returns the
  // actor address. Otherwise 3 is stored and returned as 768.
  if (v < 0) {
    W(actor + kActorScriptFrames, -1);
    return Result(ctx, static_cast<int32_t>(actor));
  }
  W(actor + kActorScriptFrames, v << 8);
  Result(ctx, v << 8);
}

GUEST_FUNCTION(00036760) {
  const uint32_t actor = Arg(ctx, 0);
  const int32_t v = static_cast<int32_t>(Arg(ctx, 1));
  int32_t step = kNormalStep;
  // As a signed comparison this holds when bit 31 is set and bit 30 is clear. The alternative step
  // then applies, except during kPoweredMove.
  if (S(actor + kActorMoveFlags) <= -0x40000001 && S(actor + kActorMove) != kPoweredMove) {
    step = S(actor + kActorAltTimeStep);
  }
  // A non-zero argument overrides both defaults.
  if (v != 0) step = v;
  W(actor + kActorTimeStep, step);
  W(R(R(actor + kActorModelLink) + 24) + 44, step);
  Result(ctx, step);
}

GUEST_FUNCTION(00036C20) {
  const uint32_t actor = Arg(ctx, 0);
  W(actor + kActorPitch, static_cast<int32_t>(Arg(ctx, 1)));
  int32_t offset = static_cast<int16_t>(Arg(ctx, 2));
  // The offset is mirrored when the motion record has this facing bit set.
  if (guest::Read8(MotionRecord(actor) + kMotionFacing) & 0x4) offset = -offset;
  W(actor + kActorYaw2, offset);
  guest::Return(ctx);
}

GUEST_FUNCTION(00036C60) {
  const uint32_t actor = Arg(ctx, 0);
  const int32_t t1 = static_cast<int32_t>(Arg(ctx, 2)), t2 = static_cast<int32_t>(Arg(ctx, 3));
  W(actor + kActorAttackSlot, -1);
  Call(ctx, sub_0004C790, {actor});
  W(actor + kActorIdle, Arg(ctx, 1) != 0 ? -1 : 0);
  if (t1 < 0) {
    Call(ctx, sub_0005A1F0, {actor});
    W(actor + kActorTimer624, -1);
  } else {
    W(actor + kActorTimer624, t1 << 8);
    // A delay of 0 starts the attack now: slot 0 opens at once, unless the opponent has both move
    // flags and control bit 0x20.
    if (t1 << 8 == 0) {
      Or(actor + kActorControlFlags, 0x800);
      const uint32_t o = R(actor + kActorOpponent);
      if (!((R(o + kActorMoveFlags) & 0x10400000) == 0x10400000 &&
            (R(o + kActorControlFlags) & 0x20))) {
        W(actor + kActorAttackSlot, 0);
      }
    }
  }
  W(actor + kActorTimer620, t2 < 0 ? -1 : t2 << 8);
  // Copied last, so the sound delay follows whichever value the timer received, including -1.
  W(actor + kActorHitSoundDelay, S(actor + kActorTimer624));
  guest::Return(ctx);
}

GUEST_FUNCTION(00036D30) {
  const uint32_t actor = Arg(ctx, 0);
  for (uint32_t i = 0; i < 4; ++i) W(actor + kActorEffectKind + 4 * i, -1);
  guest::Return(ctx);
}

GUEST_FUNCTION(00036AB0) {
  if (HitStrength(ctx, Arg(ctx, 0), Arg(ctx, 1), static_cast<int32_t>(Arg(ctx, 2)),
                  static_cast<int32_t>(Arg(ctx, 3)))) {
    guest::Return(ctx);
  }
}

GUEST_FUNCTION(00036600) {
  TimeWindow(ctx, false);
  guest::Return(ctx);
}

GUEST_FUNCTION(00036640) {
  TimeWindow(ctx, true);
  guest::Return(ctx);
}

GUEST_FUNCTION(00038130) {
  MatchOpponentWindow(ctx, Arg(ctx, 0), static_cast<int32_t>(Arg(ctx, 1)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00037FB0) {
  Result(ctx, StartQueuedMove(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00037330) {
  const uint32_t actor = Arg(ctx, 0), t = R(actor + kActorMoveTable);
  // The word at +32 serves sub-state 0 in any phase; otherwise phase 3 reads +40 and the other
  // phases +36.
  Result(ctx, SubStateZero(actor) ? S(t + 32) : Phase(actor) == 3 ? S(t + 40) : S(t + 36));
}

GUEST_FUNCTION(000373E0) {
  Result(ctx, SoundCode(ctx, Arg(ctx, 0), static_cast<int32_t>(Arg(ctx, 1))));
}
