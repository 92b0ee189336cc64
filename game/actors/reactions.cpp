// The links of the decision chain that answer what happened to the fighter:
// the pending event moves, the hit reaction, the deferred intercept, the
// guard reaction and the intercept (a counter made out of a guard).
#include "game/actors/actor_messages.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matcher.h"
#include "game/actors/decisions.h"
#include "game/actors/forms.h"
#include "game/actors/launch_helpers.h"
#include "game/actors/meters.h"
#include "game/match_setup/setup_block.h"

using namespace game::actors;
using namespace game::actors::decision;
using guest::Arg;
using guest::Call;

namespace {

// Frame counts of GameOptions A (i16).
constexpr uint32_t kInterceptWindow = match_setup::kOptionsAInterceptWindow,
                   kGuardCountA = match_setup::kOptionsAGuardCountA,
                   kGuardCountB = match_setup::kOptionsAGuardCountB;
// A guest address whose float is read at each test, while the two constants below are the values
// themselves.
constexpr uint32_t kInterceptReach = 0x141958;  // float
constexpr float kSlide = -0.048828125f;
constexpr int32_t kInterceptGauge = 360;

// The speed change of an intercept out of a guard starts a slide when the
// actor was still.
void StartSlide(uint32_t actor) {
  if (guest::ReadF32(actor + kActorSpeedChange) == guest::ReadF32(kImageZero)) {
    guest::WriteF32(actor + kActorSpeedChange, kSlide);
  }
}

// An intercept takes the opponent's attack slot away.
void TakeAttackSlot(uint32_t opponent) {
  if (S(opponent + kActorAttackSlot) >= 0) W(opponent + kActorAttackSlot, -1);
}

// Used where a new move starts from an event or a powered move, so that earlier input history and
// state tables do not carry over into it.
void ClearCommands(X86Context& ctx, uint32_t actor) {
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_0003F340, {actor});
}

// The mask drops 0x4000000, the bit that led here, along with both pending event bits, 0x400000
// and 0x800000. The lock lasts 38 frames scaled by the time step, so 76 at step 2. The move is
// returned without being proposed.
int32_t Release(X86Context& ctx, uint32_t actor, int32_t move) {
  guest::Write32(actor + kActorControlFlags, R(actor + kActorControlFlags) & 0xFB3FFFFF);
  W(actor + kActorAttackLock, 38 * TimeStep(actor));
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_00069900, {actor});
  Call(ctx, sub_00069930, {actor});
  return move;
}

// Drops the return request 0x80000 and both pending event bits, so none of them can fire after the
// return.
int32_t ReturnMove(uint32_t actor) {
  guest::Write32(actor + kActorControlFlags, R(actor + kActorControlFlags) & 0xFF37FFFF);
  return Propose(S(actor + kActorReturnMove));
}

// The flag words are read once and tested in order of priority: event 0x400000, event 0x800000,
// then the two move flags. Within each move flag, a release comes before a return move.
int32_t PendingEvents(X86Context& ctx, uint32_t actor) {
  const uint32_t c = R(actor + kActorControlFlags), m = R(actor + kActorMoveFlags);
  const uint32_t control = actor + kActorControlFlags, status = actor + kActorStatus;
  if (c & 0x400000) {
    // Clears 0x400000, 0x80000 and 0x1000 but leaves 0x800000, so a second event waiting there is
    // answered on a later call. The proposal takes the plain command, while the result carries an
    // offset: command 5 returns 8341.
    guest::Write32(control, c & 0xFFB7EFFF);
    Clear(status, 0x2000004);
    const int32_t command = S16(actor + kActorEventMoveA);
    ProposeCommand(command);
    guest::Write16(actor + kActorEventMoveA, 0xFFFF);
    guest::Write16(actor + kActorEventMoveB, 0xFFFF);
    ClearCommands(ctx, actor);
    return command + 8336;
  }
  if (c & 0x800000) {
    guest::Write32(control, c & 0xFF37EFFF);
    W(actor + kActorEscapeCount, 0);
    W(actor + kActorEscapesPending, 0);
    if (c & 0x8000) {
      Call(ctx, sub_00038F60, {actor, 0, 0});
    } else {
      ClearCommands(ctx, actor);
    }
    Call(ctx, sub_00036680, {actor, static_cast<uint32_t>(-10), 0});
    return S16(actor + kActorEventMoveC) + 4320;
  }
  if (m & 0x40000000) {
    if (c & 0x4000000) return Release(ctx, actor, 127);
    if (c & 0x80000) return ReturnMove(actor);
    const uint32_t opponent = R(actor + kActorOpponent);
    // With the opponent's 0x100000 clear, a pending hit is left in the status word for the hit
    // reaction to consume. Otherwise the hit is dropped and the current move goes on.
    if ((R(opponent + kActorMoveFlags) & 0x100000) == 0 && (R(status) & 0x4000000)) {
      return kNoDecision;
    }
    Clear(status, 0x4000000);
    return S(actor + kActorMove);
  }
  if (m & 0x100000) {
    // The count falls by 256 a call and stops at 0, as in 300, 44, 0. This comes before the
    // release and return tests, so it happens on those paths too.
    if (const int32_t left = S(actor + kActorEscapesPending); left != 0) {
      W(actor + kActorEscapesPending, left - 256 < 0 ? 0 : left - 256);
    }
    if (c & 0x4000000) return Release(ctx, actor, 126);
    if (c & 0x80000) return ReturnMove(actor);
    if (R(status) & 0x4000000) {
      // A hit with 0x80000 breaks the move: its flags are cleared and the status bit stays set for
      // the hit reaction. Other hits are discarded below.
      if (R(actor + kActorHitFlags) & 0x80000) {
        Clear(actor + kActorMoveFlags, 0x40100000);
        return kNoDecision;
      }
      Clear(status, 0x4000000);
    }
    return S(actor + kActorMove);
  }
  // Outside both moves, this reset bit discards a pending hit that has neither 0x80000 nor 0x100,
  // so the hit reaction then finds nothing to answer.
  if ((R(actor + kActorResetWord) & 0x1000000) && (R(status) & 0x4000000) &&
      (R(actor + kActorHitFlags) & 0x80100) == 0) {
    Clear(status, 0x4000000);
  }
  return kNoDecision;
}

// One set bit of the mask is enough to forbid the phase end, but the option word counts only while
// options are in force.
bool OptionsAllowPhaseEnd(uint32_t mask) {
  return R(kOptionsInForce) == 0 || (guest::Read16(kOptionWord) & mask) == 0;
}

// The reaction move a hit asks for; later rows override earlier ones.
int32_t ChooseReaction(uint32_t actor, uint32_t k) {
  // Two small fields of the hit flags. The side is compared in place as 4 or 8, so the values 0
  // and 12 match none of the side rows.
  const uint32_t lo = k & 3, side = k & 0xC;
  const bool air = (k & 0x80000) != 0;
  const bool low_guard_side = (R(actor + kActorStatus) & 0x100000) != 0;
  const uint32_t m = R(actor + kActorMoveFlags);
  // Starts from the current candidate, which stands when no row matches.
  int32_t v = Candidate();
  // Within this first group the earlier test wins, 0x10000 before 0x20000 before 0x40000, unlike
  // the rows further down.
  if (lo != 2 || (guest::Read8(actor + kActorLongHold) & 0x80)) {
    if (m & 0x30) {
      if (k & 0x10000)
        v = 68;
      else if (k & 0x60000)
        v = 67;
    } else {
      if (k & 0x10000)
        v = 66;
      else if (k & 0x20000)
        v = 65;
      else if (k & 0x40000)
        v = 64;
    }
  } else {
    v = 69;
  }
  if (k & 0x100) {
    if (side == (low_guard_side ? 4u : 8u)) v = 88;
    if (side == (low_guard_side ? 8u : 4u)) v = 89;
  }
  if (k & 0x200) v = lo == 2 ? 83 : 79;
  if (k & 0x400) {
    if (air) {
      v = lo == 2 ? 81 : 80;
    } else {
      // The low field is tested after the side and overrides it: flags 0x409 give 133 for side 8,
      // then 136 for low field 1.
      if (side == 8)
        v = 133;
      else if (side == 4)
        v = 132;
      if (lo == 1)
        v = 136;
      else if (lo == 2)
        v = 137;
    }
  }
  if (k & 0x800) v = air ? 91 : (lo == 2 ? 130 : 128);
  if (k & 0x1000) {
    if (side == 8)
      v = 94;
    else if (side == 4)
      v = 95;
    if (low_guard_side) v = 83;
  }
  if (k & 0x2000) {
    if (air) {
      if (side == 8)
        v = 86;
      else if (side == 4)
        v = 85;
      if (lo == 1) v = 96;
    } else {
      if (side == 8)
        v = 134;
      else if (side == 4)
        v = 135;
      if (lo == 1)
        v = 140;
      else if (lo == 2)
        v = 141;
    }
  }
  // The last row beats all the earlier ones, so 0x4400 on the ground with both small fields 0 ends
  // as 129.
  if (k & 0x4000) v = air ? (lo == 2 ? 87 : 84) : (lo == 2 ? 131 : 129);
  return v;
}

int32_t HitReaction(X86Context& ctx, uint32_t actor) {
  const uint32_t status = actor + kActorStatus;
  if ((R(status) & 0x4000000) == 0) return kNoDecision;
  // Consumes the hit, so one hit gets one reaction. Clearing 0x80000 just below also cancels a
  // waiting return move.
  Clear(status, 0x4000000);
  Clear(actor + kActorControlFlags, 0x81000);
  W(actor + kActorPreviousMove, -1);
  Call(ctx, sub_0005A1F0, {actor});
  if (R(actor + kActorControlFlags) & 0x8000) {
    Call(ctx, sub_00038F60, {actor, 0, 0});
  } else {
    Call(ctx, sub_000698C0, {actor});
  }
  Call(ctx, sub_00036680, {actor, static_cast<uint32_t>(-256), 0});

  const uint32_t h = R(actor + kActorHitFlags), m = R(actor + kActorMoveFlags);
  // Bit 0x20000 decides when both are set, so move flags 0x30000 give 105.
  if ((h & 0x200000) && (m & 0x30000)) return Propose((m & 0x20000) ? 105 : 106);

  const int32_t phase = Phase(actor);
  if (R(actor + kActorFlags) & 0x10) {
    Clear(status, 0x200000);
    const uint32_t opponent = R(actor + kActorOpponent), u = h | 0x80000;
    // Here the first match wins, so flags 0x4400 pick the 0x400 launch, whereas the reaction table
    // would let 0x4000 win. The hit flags are stored with 0x80000 added before the launch runs,
    // and the answer is 108 whichever launch is picked.
    X86Function launch = nullptr;
    if (h & 0x900)
      launch = sub_0004B1F0;
    else if (h & 0x2000)
      launch = sub_0004B300;
    else if (h & 0x400)
      launch = sub_0004B3A0;
    else if (h & 0x4000)
      launch = sub_0004B480;
    if (launch != nullptr) {
      guest::Write32(actor + kActorHitFlags, u);
      Call(ctx, launch, {opponent, actor});
    } else if (phase != 0) {
      // The phase survives only if flag 0x4000 is clear, the call answers nonzero and the phase is
      // not 3. Otherwise it ends with code 16, unless the options forbid it.
      const bool keeps_phase = (R(actor + kActorFlags) & 0x4000) == 0 &&
                               Call(ctx, sub_0004EDC0, {actor}) != 0 && phase != 3;
      if (!keeps_phase && OptionsAllowPhaseEnd(0x3000)) Call(ctx, sub_00038F60, {actor, 16, 0});
    }
    W(actor + kActorPreviousMove, -1);
    return Propose(108);
  }

  const uint32_t k = R(actor + kActorHitFlags);
  // These hits end a running phase unless the call answers nonzero. The options are not asked on
  // this path, and 0x80000 counts only together with one of the bits in 0x6D00.
  if (((k & 0x200000) || (k & 0x400) || ((k & 0x80000) && (k & 0x6D00))) && phase != 0 &&
      Call(ctx, sub_0004EDC0, {actor}) == 0) {
    Call(ctx, sub_00038F60, {actor, 0, 0});
  }
  if (k & 0x100000) return Propose(107);
  return Propose(ChooseReaction(actor, k));
}

// Move time grows in time-step units, so 4 frames at step 2 means a stored value of 8 or more.
bool MoveTimeAtLeast(uint32_t actor, int32_t frames) {
  return S(actor + kActorMoveTime) >= frames * TimeStep(actor);
}

int32_t GuardReaction(X86Context& ctx, uint32_t actor) {
  const uint32_t m = R(actor + kActorMoveFlags), s = R(actor + kActorStatus);
  const uint32_t opponent = R(actor + kActorOpponent);
  const uint32_t control = actor + kActorControlFlags;
  const int32_t ts = TimeStep(actor);
  // A set top bit of the move flags rules out guarding: the guard hit 0x2000000 and the low bit
  // 0x4 are dropped.
  if (static_cast<int32_t>(m) < 0) {
    guest::Write32(actor + kActorStatus, (s & 0xFDFFFFFA) | 1);
    return kNoDecision;
  }
  // A fresh guard hit does not return here. Its move becomes the candidate, and the checks after
  // this chain may still replace it with a powered move or an intercept.
  if (s & 0x2000000) {
    W(actor + kActorMove, 48);
    W(actor + kActorPreviousMove, -1);
    W(actor + kActorReactionTimer, 0);
    int32_t v;
    const bool low = (s & 0x4) != 0;
    if (m & 0x800) {
      StartSlide(actor);
      v = low ? 52 : 51;
    } else {
      // Hit flag 0x40000 lowers the number by one: 55 becomes 54 when low, 49 becomes 48
      // otherwise. The 0x10 moves ignore it.
      const int32_t b = (R(actor + kActorHitFlags) >> 18) & 1;
      v = (m & 0x10) ? (low ? 56 : 50) : (low ? 55 : 49) - b;
    }
    Propose(v);
  } else if (m & 0x400000) {
    const int32_t count_a = S16(kGuardCountA), count_b = S16(kGuardCountB);
    const auto intercept_now = [&] {
      Clear(control, 0x20);
      TakeAttackSlot(opponent);
      W(actor + kActorPreviousMove, -1);
      return Propose(36);
    };
    if (MoveTimeAtLeast(actor, 4)) {
      // Control bit 0x20 remembers a passed test, so the input may come some frames before the
      // opponent's 0x800 and spark that complete the intercept.
      if (S(actor + kActorInterceptCount) > 0 &&
          static_cast<int32_t>(Call(ctx, sub_00039140, {actor})) >= 0) {
        Or(control, 0x20);
      }
      if ((R(opponent + kActorControlFlags) & 0x800) && (R(control) & 0x20) &&
          S(opponent + kActorSpark) != 0) {
        Clear(control, 0x20);
        TakeAttackSlot(opponent);
        if (SubStateZero(actor))
          W(actor + kActorPendingGauge, S(actor + kActorPendingGauge) + kInterceptGauge);
        W(actor + kActorPreviousMove, -1);
        return Propose(36);
      }
    }
    if (R(opponent + kActorControlFlags) & 0x800) {
      // This quick intercept needs no input test and adds no gauge. The count must already be
      // above 0: starting from 0, the first call that sees the opponent's 0x800 raises it to 1,
      // and a later one can intercept.
      if (!MoveTimeAtLeast(actor, count_a) && S(actor + kActorInterceptCount) > 0 &&
          S(opponent + kActorSpark) != 0) {
        return intercept_now();
      }
      W(actor + kActorInterceptCount, S(actor + kActorInterceptCount) + 1);
    }
    if (MoveTimeAtLeast(actor, count_a)) guest::WriteF32(actor + kActorHitMarker, 0.0f);
    if (!MoveTimeAtLeast(actor, count_b)) return kKeepMove;
    if (m & 0x800) return kNoDecision;
    // Posts a guard request before the direction is read, so the actor can leave for a walking
    // move with guard status already set.
    Call(ctx, sub_00039220, {actor});
    const uint32_t d = R(kDirection);
    if (d & 0x5) return 1;
    if (d & 0x8) return 11;
    if (d & 0x2) return 3;
    return kNoDecision;
  }
  // Must come before the intercept is tried below, because its test refuses while 0x2000000 is set
  // in the status.
  guest::Write32(actor + kActorStatus, s & 0xFDFFFFFB);
  // The callee takes the actor in esi; its one stack argument is 0.
  if (S(actor + kActorMoveTime) > 2 * ts && Call(ctx, sub_00038AE0, {0}, {.esi = actor}) != 0) {
    ClearCommands(ctx, actor);
    return kPoweredMove;
  }
  // An exact match, so this move is offered at one value of the move time only, 10 at step 2.
  if ((guest::Read8(actor + kActorResetWord) & 0x20) && S(actor + kActorMoveTime) == 5 * ts) {
    return Propose((m & 0x10) ? 11 : 1);
  }
  W(actor + kActorReactionTimer, S(actor + kActorReactionTimer) + ts);
  const int32_t move = S(actor + kActorMove);
  if (move != 53 && move != 63) {
    int32_t r = static_cast<int32_t>(Call(ctx, sub_000392B0, {actor}));
    if (r >= 0) {
      Propose(r);
    } else {
      r = Candidate();
    }
    return r;
  }
  if (R(actor + kActorLocks) & 0x4000000) {
    Or(actor + kActorStatus, 1);
    return Candidate();
  }
  return kNoDecision;
}

int32_t InterceptMove(X86Context& ctx, uint32_t actor) {
  Call(ctx, sub_00039220, {actor});
  // The test answers 0 for success and -1 for refusal, so a nonzero result is passed on as the
  // refusal.
  if (const int32_t r = static_cast<int32_t>(Call(ctx, sub_00039140, {actor})); r != 0) return r;
  const uint32_t opponent = R(actor + kActorOpponent), control = actor + kActorControlFlags;
  Clear(control, 0x20);
  // Seeds the count that the guard reaction reads: 1 if the opponent already shows 0x800, else 0.
  W(actor + kActorInterceptCount, (R(opponent + kActorControlFlags) & 0x800) ? 1 : 0);
  TakeAttackSlot(opponent);
  if (S(opponent + kActorYaw2) != 0) {
    Or(control, 0x8);
  } else {
    const int32_t angle = S(opponent + kActorPitch);
    // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow. Sizes from
    // 10923 to 21844 leave bit 0x8 as it was; -16384 is such a case.
    const int64_t size = angle < 0 ? -static_cast<int64_t>(angle) : angle;
    if (size < 10923 || size > 21844) Clear(control, 0x8);
  }
  int32_t v = 36;
  if (R(actor + kActorMoveFlags) & 0x800) {
    StartSlide(actor);
    v = 37;
  }
  // No gauge is added when the intercept move is already the current one, so repeating it does not
  // pay again.
  if (SubStateZero(actor) && v != S(actor + kActorMove)) {
    W(actor + kActorPendingGauge, S(actor + kActorPendingGauge) + kInterceptGauge);
  }
  return v;
}

int32_t InterceptTest(X86Context& ctx, uint32_t actor) {
  const uint32_t m = R(actor + kActorMoveFlags), s = R(actor + kActorStatus);
  if (s & 0x2000000) return -1;
  if ((m & 0x400000) == 0 && ((s & 0x40000000) || (m & 0x10000000))) return -1;
  // Counted before the command is looked up, so failed attempts are included.
  W(kInterceptTests, S(kInterceptTests) + 1);
  const uint32_t c = Call(ctx, sub_000531D0, {actor, 0});
  if (c == 0) return -1;
  const uint32_t o = R(actor + kActorOpponent);
  const int32_t timer = S(o + kActorTimer624);
  // The opponent's timer must lie inside the window: a window of 6 at step 2 accepts 0 to 11.
  // Reach is waived by attack bit 0x2000000, and a lookup result other than 2 serves only during a
  // move with 0x400000.
  if (S(o + kActorMoveFlags) < 0 && timer >= 0 && timer < S16(kInterceptWindow) * TimeStep(o) &&
      S(o + kActorIdle) <= 0 &&
      (guest::ReadF32(actor + kActorDistance) < guest::ReadF32(kInterceptReach) ||
       (R(o + kActorAttack) & 0x2000000)) &&
      (c == 2 || (m & 0x400000))) {
    return S(o + kActorSpark) != 0 ? 0 : -1;
  }
  Call(ctx, sub_00053250, {actor});
  return -1;
}

void GuardRequest(uint32_t actor) {
  if (R(kOptionsInForce) != 0 && (guest::Read16(kOptionWord) & 0x100)) return;
  const uint32_t input = guest::Read16(actor + kActorInput);
  const uint32_t status = actor + kActorStatus;
  // Needs input 0x400, no lock, and status 0x1000 with 0x400 clear.
  if ((input & 0x400) == 0 || (R(actor + kActorLocks) & 0x1000000) ||
      (R(status) & 0x1400) != 0x1000) {
    return;
  }
  const uint32_t d = R(kDirection);
  // Input 0x480 with direction 0x2 sets both status bits, 0x2 and 0x1. Without input 0x80,
  // direction 0x1 cancels the request.
  if (input & 0x80) {
    if ((guest::Read8(actor + kActorProtection) & 1) || (d & 0x2)) Or(status, 0x2);
  } else if (d & 0x1) {
    return;
  }
  Or(status, 0x1);
}

}  // namespace

GUEST_FUNCTION(000393A0) {
  Result(ctx, PendingEvents(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00039600) {
  Result(ctx, HitReaction(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00039AC0) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t control = actor + kActorControlFlags;
  if ((R(control) & 0x80000) == 0) return Result(ctx, kNoDecision);
  // The request is used up whatever follows. An intercept is tried only with both 0x3000 move
  // flags set; if it is refused or not tried, the stored return move is the answer.
  Clear(control, 0x80000);
  if ((R(actor + kActorMoveFlags) & 0x3000) == 0x3000) {
    Or(actor + kActorStatus, 0x4000);
    const int32_t r = static_cast<int32_t>(Call(ctx, sub_000392B0, {actor}));
    if (r >= 0) return Result(ctx, r);
  }
  Result(ctx, S(actor + kActorReturnMove));
}

GUEST_FUNCTION(00039B20) {
  Result(ctx, GuardReaction(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(000392B0) {
  Result(ctx, InterceptMove(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00039140) {
  Result(ctx, InterceptTest(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00039220) {
  GuardRequest(Arg(ctx, 0));
  guest::Return(ctx);
}
