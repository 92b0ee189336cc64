// The fighter's decision of the frame: the event routines, one state routine
// chosen by the flags of the current move, and the attack selection, in a
// fixed chain whose first decision wins. Also the state change that ends a
// phase, and the end of phase 3 once the gauge has run out.
#include "game/actors/actor_messages.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matcher.h"
#include "game/actors/decisions.h"
#include "game/actors/forms.h"
#include "game/actors/meters.h"
#include "game/effects/effect_events.h"
#include "game/match_setup/setup_block.h"
#include "game/maths/guest_floats.h"

using namespace game::actors;
using namespace game::actors::decision;
using guest::Arg;
using guest::Call;
using maths::Fld;

namespace {

// Chooses one move number for a fighter each time the decision runs. Decide resets the shared
// candidate words, copies the input into shared globals, asks the event routines, then lets the
// move flags select one branch; the branch's answer is returned or control goes on to Tail, which
// tries the attack selection and then the stored candidates. The state routines read the globals
// that Decide fills, so they depend on it having run first. ChangeState does the bookkeeping when
// a phase ends, and routine 000390D0, called from most branches of Decide, triggers it for phase
// 3.
constexpr uint32_t kSettleFrames = match_setup::kOptionsASettleFrames;  // i16
constexpr uint32_t kPhaseEndLocks = 0x810001;
constexpr uint32_t kAnywhereFlags = 0xC0101840;  // moves that act off the ground too
constexpr uint32_t kPhaseEndSound = 298, kForcedPhaseEndSound = 299;

// How a branch of Decide finishes: kResult returns r if it is a decision and otherwise goes on
// like kTail; kAirborne and kPowered return from the switch without reaching Tail.
enum class Next { kResult, kTail, kAirborne, kPowered };

// Frame counts are scaled by the actor's own time step, because the move time and the timers are
// kept in those units.
int32_t TimeOf(uint32_t actor, int32_t frames) {
  return frames * TimeStep(actor);
}
bool Reacts(X86Context& ctx, uint32_t actor) {
  return Call(ctx, sub_00038AE0, {0}, {.esi = actor}) != 0;
}
// The comparison is strict: a move time of exactly two frames is not yet past. With a step of 256,
// 512 fails and 513 passes.
bool PastTwoFrames(uint32_t actor) {
  return TimeOf(actor, 2) < S(actor + kActorMoveTime);
}
int32_t Run(X86Context& ctx, X86Function fn, uint32_t actor) {
  return static_cast<int32_t>(Call(ctx, fn, {actor, 0}));
}

// Last resort of the chain. An actor off the ground whose move lacks the anywhere flags is
// switched to the airborne move and gets no attack selection. With lock bit 0x10000 set, both the
// attack lock test and the selection are skipped, but a stored command can still win.
int32_t Tail(X86Context& ctx, uint32_t actor, uint32_t f) {
  if (!OnGround(ctx, actor) && (f & kAnywhereFlags) == 0) {
    Clear(actor + kActorStatus, 0x10000000);
    W(actor + kActorMove, kAirborneMove);
    W(actor + kActorPreviousMove, -1);
    return Candidate();
  }
  if ((R(actor + kActorLocks) & 0x10000) == 0) {
    if (S(actor + kActorAttackLock) > 0) return Candidate();
    const int32_t r = Run(ctx, sub_0003A930, actor);
    if (r >= kKeepMove) return r;
  }
  // A command outranks a plain move candidate. Decide sets the word to -1 at its start, so a value
  // of 0 or more was written during this decision.
  const int32_t command = S(kCandidateCommand);
  return command >= 0 ? command + kCommandBase : Candidate();
}

int32_t Decide(X86Context& ctx, uint32_t actor) {
  // Both candidates must be emptied before any routine runs, or a proposal from an earlier
  // decision would be returned as this one's.
  W(kCandidateMove, -1);
  W(kCandidateCommand, -1);
  if (R(actor + kActorFlags) & 0x8) {
    Call(ctx, sub_000698C0, {actor});
    Call(ctx, sub_0003F340, {actor});
    Call(ctx, sub_00069930, {actor});
    Call(ctx, sub_000530E0, {actor});
  }
  // Outside phase 0 the mask also lets button bit 0x40 through; in phase 0 that bit is removed
  // from both button words.
  const uint32_t mask = Phase(actor) != 0 ? 0x2F0 : 0x2B0;
  W(kDirection, guest::Read8(actor + kActorInput) & 0xF);
  W(kDoubleTap, guest::Read8(actor + kActorDoubleTap) & 0xF);
  W(kRecentMask, guest::Read16(actor + kActorRecentPress) & mask);
  W(kPressMask, guest::Read16(actor + kActorPress) & mask);
  if (const int32_t lock = S(actor + kActorAttackLock); lock > 0) {
    // Counts down by one time step and stops at zero: a lock of 100 with a step of 256 becomes 0,
    // not -156.
    W(actor + kActorAttackLock, lock - TimeStep(actor) < 0 ? 0 : lock - TimeStep(actor));
  }
  if (Call(ctx, sub_0006A100, {0}) != 0) {
    Call(ctx, sub_000698C0, {actor});
    Call(ctx, sub_0003F340, {actor});
    Call(ctx, sub_00069930, {actor});
  }
  // The order is the priority: the first event that answers with kKeepMove or more ends the
  // decision, and the later ones do not run.
  for (X86Function event : {sub_000393A0, sub_00039600, sub_00039AC0}) {
    if (const int32_t r = Run(ctx, event, actor); r >= kKeepMove) return r;
  }

  const uint32_t f = R(actor + kActorMoveFlags);
  const auto phase_end = [&] { return Call(ctx, sub_000390D0, {actor}) != 0; };
  int32_t r = kNoDecision;
  Next next = Next::kResult;
  // The branches are tested in order and the first match wins, so a move with several of these
  // flags is handled by the earliest one. Reordering them changes which routine answers for such
  // moves.
  if ((f & 0x10000000) || (R(actor + kActorStatus) & 0x2000000)) {
    phase_end();
    r = Run(ctx, sub_00039B20, actor);
  } else if (f & 0x40040) {
    phase_end();
    next = Reacts(ctx, actor) ? Next::kPowered : Next::kTail;
  } else if (f & 0x6000000) {
    phase_end();
    if (PastTwoFrames(actor) && Reacts(ctx, actor)) {
      next = Next::kPowered;
    } else {
      r = static_cast<int32_t>(Call(ctx, sub_0003A670, {actor}));
    }
  } else if ((f & 0x30000) && (R(actor + kActorLocks) & 0x20) == 0) {
    phase_end();
    if (PastTwoFrames(actor) && Reacts(ctx, actor)) {
      next = Next::kPowered;
    } else if (OnGround(ctx, actor) || (f & kAnywhereFlags)) {
      r = static_cast<int32_t>(Call(ctx, sub_00039E60, {actor}));
    } else {
      // Off the ground without an anywhere flag, the down routine is not asked at all and the
      // actor falls instead.
      next = Next::kAirborne;
    }
  } else if (f & 0x100000) {
    phase_end();
    next = Next::kTail;
  } else if (f & 0x8000) {
    phase_end();
    next = Next::kTail;
    const uint32_t o = R(actor + kActorOpponent);
    if ((R(o + kActorMoveFlags) & 0x40000000) == 0) {
      const int32_t settle = TimeOf(actor, S16(kSettleFrames));
      const uint32_t reset = R(actor + kActorResetWord);
      // The two proposals below need the move time to equal the settle time exactly, so they can
      // only happen at that one moment. With a setting of 3 and a step of 256 the time must be
      // 768; 767 or 769 does not count.
      const int32_t time = S(actor + kActorMoveTime);
      if (PastTwoFrames(actor) && Reacts(ctx, actor)) {
        next = Next::kPowered;
      } else if ((reset & 0x1000080) && (f & 0x100) && settle == time) {
        return Propose(62);
      } else if ((reset & 0x1000040) && (f & 0x11) && time == settle) {
        // The test above lets in bit 0x10 or bit 0x1; when both are set, 0x10 decides and move 11
        // is proposed.
        return Propose((f & 0x10) ? 11 : 1);
      }
    }
  } else if (f & 0x80000) {
    phase_end();
    // The signed comparison is a test that flag bit 31 is clear; with it set, the reaction is not
    // even asked for.
    next = static_cast<int32_t>(f) >= 0 && Reacts(ctx, actor) ? Next::kPowered : Next::kTail;
  } else if (f & 0x81000000) {
    next = Next::kTail;
  } else if (f & 0x1000) {
    if ((f & 0x800) && S(actor + kActorPreviousMove) != kPoweredMove && Reacts(ctx, actor)) {
      next = Next::kPowered;
    } else {
      r = static_cast<int32_t>(Call(ctx, sub_0003A080, {actor}));
    }
  } else if (f & 0x200) {
    // When the phase has just ended, the previous move is forgotten before the state routine runs.
    if (phase_end()) W(actor + kActorPreviousMove, -1);
    if (Reacts(ctx, actor)) {
      next = Next::kPowered;
    } else {
      r = static_cast<int32_t>(Call(ctx, sub_0003A120, {actor}));
    }
  } else if (f & 0x400) {
    if (Reacts(ctx, actor)) {
      next = Next::kPowered;
    } else {
      r = static_cast<int32_t>(Call(ctx, sub_0003A220, {actor}));
    }
  } else if (f & 0x20) {
    if (Reacts(ctx, actor)) {
      next = Next::kPowered;
    } else {
      r = static_cast<int32_t>(Call(ctx, sub_0003A2F0, {actor}));
    }
  } else {
    // Returns at once, so such a move skips the phase end test, the ground routine and the attack
    // selection in Tail.
    if (f & 0x200000) return Candidate();
    if (phase_end()) W(actor + kActorPreviousMove, -1);
    r = static_cast<int32_t>(Call(ctx, sub_0003A310, {actor}));
  }

  switch (next) {
    case Next::kPowered:
      Call(ctx, sub_000698C0, {actor});
      Call(ctx, sub_0003F340, {actor});
      return kPoweredMove;
    case Next::kAirborne:
      Clear(actor + kActorStatus, 0x10000000);
      W(actor + kActorMove, kAirborneMove);
      W(actor + kActorPreviousMove, -1);
      return Candidate();
    case Next::kResult:
      // Anything below kKeepMove means the state routine had no answer, and the chain goes on to
      // Tail.
      if (r >= kKeepMove) return r;
      [[fallthrough]];
    case Next::kTail:
      break;
  }
  return Tail(ctx, actor, f);
}

// Phase 0 has nothing to end and is always refused; mode bit 0x10 forces the end in any other
// phase. Without it, phase 3 needs one of the lock bits and a clear bit 31 in the move flags, and
// an option in force may refuse the end when no lock bit is set.
bool PhaseEndAllowed(uint32_t actor, uint32_t mode) {
  const int32_t phase = Phase(actor);
  if (phase == 0) return false;
  if (mode & 0x10) return true;
  const uint32_t locks = R(actor + kActorLocks) & kPhaseEndLocks;
  const bool options =
      R(kOptionsInForce) == 0 || (guest::Read16(kOptionWord) & 0x1000) == 0 || locks != 0;
  const bool last_phase = phase != 3 || (locks != 0 && S(actor + kActorMoveFlags) >= 0);
  return options && last_phase;
}

// A negative mode is a separate short path: it resets the state, lifts the gauge to at least half
// and makes no phase test. Otherwise the mode bits switch parts off: 0x1 the call to 000452D0, 0x2
// the sound, 0x4 the emptying of the gauge, 0x20 the call to 00036680. Bit 0x10 is read by
// PhaseEndAllowed.
void ChangeState(X86Context& ctx, uint32_t actor, int32_t mode, uint32_t sound) {
  if (mode < 0) {
    W(actor + kActorResetWord, 1);
    Call(ctx, sub_00038CA0, {actor, 0});
    if (S(actor + kActorGauge) < kGaugeHalf) W(actor + kActorGauge, kGaugeHalf);
    return;
  }
  // Cleared before the permission test, so the flag goes even when the phase end is refused.
  Clear(actor + kActorControlFlags, 0x8000);
  const uint32_t bits = static_cast<uint32_t>(mode);
  if (!PhaseEndAllowed(actor, bits)) return;
  if ((bits & 0x2) == 0 && !SubStateZero(actor)) {
    PostSound(ctx, kSoundId, sound == 0 ? kPhaseEndSound : kForcedPhaseEndSound, 0);
  }
  if ((bits & 0x1) == 0 && !SubStateZero(actor)) {
    guest::Call(ctx, sub_000452D0, {actor, 0});
  }
  W(actor + kActorPermanentDamage, S(actor + kActorDamage));
  if ((bits & 0x4) == 0) W(actor + kActorGauge, 0);
  // The reset word has to be tested here, before it is overwritten with 1 below.
  if ((bits & 0x20) == 0 && (R(actor + kActorResetWord) & 0x200000)) {
    Call(ctx, sub_00036680, {actor, static_cast<uint32_t>(-32), 0});
  }
  W(actor + kActorResetWord, 1);
  W(actor + kActorPendingGauge, 0);
  Call(ctx, sub_00038CA0, {actor, 0});
  Call(ctx, sub_0003F340, {actor});
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_00069900, {actor});
  Call(ctx, sub_00069930, {actor});
}

}  // namespace

namespace game::actors::decision {

bool OnGround(const X86Context& ctx, uint32_t actor) {
  const auto height = Fld(ctx, actor + kActorVerticalPosition) - Fld(ctx, actor + kActorHeight);
  // A height equal to the threshold still counts as on the ground.
  return !(height > Fld(ctx, kOnGroundThreshold));
}

}  // namespace game::actors::decision

GUEST_FUNCTION(0003B280) {
  Result(ctx, Decide(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00038F60) {
  ChangeState(ctx, Arg(ctx, 0), static_cast<int32_t>(Arg(ctx, 1)), Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(000390D0) {
  const uint32_t actor = Arg(ctx, 0);
  int32_t ended = 0;
  // The lock test comes first and the phase test last, so 0004EDC0 is called in any phase as long
  // as no lock bit is set.
  if ((R(actor + kActorLocks) & kPhaseEndLocks) == 0 && Call(ctx, sub_0004EDC0, {actor}) == 0 &&
      S(actor + kActorMoveFlags) >= 0 && Phase(actor) == 3) {
    Call(ctx, sub_00036680, {actor, static_cast<uint32_t>(-32), 0});
    // Mode 16 is the forcing bit 0x10. It is needed because no lock bit is set at this point, and
    // PhaseEndAllowed would refuse phase 3 without it.
    Call(ctx, sub_00038F60, {actor, 16, 0});
    ended = 1;
  }
  Result(ctx, ended);
}
