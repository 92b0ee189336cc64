// The fighter's own steps in the per-frame chains of the actor family: the
// reset, the countdowns, the ground check with its contact events, the
// landing and opponent flags, the decision step around the state machine,
// the timers and the aim targets of the node programs.
#include "game/actors/actor_messages.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matcher.h"
#include "game/actors/decisions.h"
#include "game/actors/scene_object.h"
#include "game/maths/guest_floats.h"
#include "game/render_device/locals.h"
#include "game/tasks/tasks.h"

using namespace game::actors;
using namespace game::actors::decision;
using guest::Arg;
using guest::Call;
using maths::Fld;
using maths::Real;

namespace {

// These are addresses in guest memory, not values: the code loads the number behind them with Fld,
// or with ReadF64 for the double. The small constants that follow are byte offsets, strides and
// message codes.
constexpr uint32_t kProbeRaise = 0x140DA4, kFallMargin = 0x141800;  // floats
constexpr uint32_t kWindowTolerance = 0x1416D8;                     // float
constexpr uint32_t kStepToSpeed = 0x1416E0;                         // double
constexpr uint32_t kMotionTime = 12, kMotionSpeed = 16;
constexpr uint32_t kModelNodeCount = 52, kModelNodes = 56, kNodeSize = 180, kNodeScene = 168,
                   kModelPrograms = 256;
constexpr uint32_t kProgramStateSize = 128, kProgramTarget = 16;
constexpr uint32_t kContactEvent = 12, kEventMessage = 0x200;
// 7680 is 30 times the 256 that Reset stores as the time step.
constexpr int32_t kResetRecoveryLock = 7680;

// Follows two pointers: the node array at model + 56, then the scene pointer 168 bytes into a
// 180-byte record. For node 3 that is 3 * 180 + 168 = 708 bytes past the start of the array. The
// index is not checked here; AimTargets asks HasNode first.
uint32_t NodeScene(uint32_t model, uint32_t node) {
  return R(R(model + kModelNodes) + kNodeSize * node + kNodeScene);
}

// Adds 0x8000, half of the 16-bit range into which hit_application.cpp folds this same angle, so
// the launch points opposite to the summed yaw. Both callers use it only on the frame a state
// begins; calling it on later frames would keep restarting the rise.
void KnockBack(uint32_t actor) {
  W(actor + kActorLaunchAngle, S(actor + kActorYaw0) + S(actor + 404) + 0x8000);
  guest::WriteF32(actor + kActorRise, 2.0f);
  guest::WriteF32(actor + kActorDamping, 0.8f);
}

// The call itself carries just the message number, so the parameter, the value and the port have
// to be in the broadcast globals before it is made.
void SendEvent(X86Context& ctx, uint32_t actor, uint32_t event) {
  guest::Write32(kBroadcastParameter, kContactEvent);
  guest::Write32(kBroadcastValue, event);
  guest::Write32(kBroadcastKind, R(actor + kActorPort));
  Call(ctx, sub_0007BF50, {kEventMessage});
}

// Clears whole runs of words by offset, so the bounds depend on the layout of the actor record:
// each loop includes its last offset, and a field moved into or out of a run changes what is
// reset.
void Reset(X86Context& ctx, uint32_t actor) {
  for (uint32_t field = kActorMoveFlags; field <= 312; field += 4) W(actor + field, 0);
  W(actor + kActorTimeStep, 256);
  // Here -1 stands for "none", because 0 is a usable number. The queued move is skipped and
  // survives the reset.
  for (uint32_t field = kActorMove; field <= 564; field += 4) {
    if (field != kActorQueuedMove) W(actor + field, -1);
  }
  W(actor + kActorMoveTime, 0);
  for (uint32_t field = kActorTimeAccumulator; field <= kActorDamageBase; field += 4) {
    W(actor + field, 0);
  }
  for (uint32_t field = kActorScriptTiming; field <= kActorReactionTimer; field += 4) {
    W(actor + field, 0);
  }
  W(actor + kActorAttackLock, kResetRecoveryLock);
  for (uint32_t field = kActorHitLock; field <= kActorInterceptCount; field += 4)
    W(actor + field, 0);
  // The routine leaves its float on the x87 stack, so it has to be popped here to keep the stack
  // balanced. GroundCheck uses the same call as its scene height.
  guest::Call(ctx, sub_00069FD0, {0});
  guest::WriteF32(actor + kActorHeight, static_cast<float>(x87::Pop(ctx)));
  W(actor + kActorAltTimeStep, 256);
  // 256 is the neutral factor: hit application multiplies by the damage and the defence factor and
  // divides by 256 for each.
  W(actor + kActorDamageFactor, 256);
  W(actor + kActorDefenceFactor, 256);
  W(actor + kActorWeight, 520);
  // Clears bits 15 to 20, the contact bits GroundCheck maintains, so the first contact after a
  // reset raises its event again.
  guest::Write32(actor + kActorFlags, R(actor + kActorFlags) & 0xFFE07FFF);
  // Clears bit 31, which LandingFlag sets, and bit 19, the no-ground bit. The next GroundCheck
  // therefore treats the fighter as having stood on ground before.
  guest::Write32(actor + kActorStatus, R(actor + kActorStatus) & 0x7FF7FFFF);
}

// An i16 countdown that, running out, withdraws what it guarded.
bool CountDown(uint32_t address) {
  // True is returned just on the step from 1 to 0: 2 becomes 1 and gives false, 1 becomes 0 and
  // gives true, 0 stays 0 and gives false. Stopping at 0 prevents a wrap to 65535 and keeps the
  // withdrawal from repeating.
  const uint16_t left = guest::Read16(address);
  if (left == 0) return false;
  guest::Write16(address, static_cast<uint16_t>(left - 1));
  return left == 1;
}

// Ages the matched command, the stored command and the event moves, writing 0xFFFF as "none" when
// a lifetime ends, then tidies the command queue and the matcher lock.
void Countdowns(X86Context& ctx, uint32_t actor) {
  if (CountDown(actor + kActorMatchValidity)) guest::Write16(actor + kActorMatchedCommand, 0xFFFF);
  if (CountDown(actor + kActorStoredCountdown)) guest::Write16(actor + kActorStoredCommand, 0xFFFF);
  // The test order matters: while bit 15 of the event is set, CountDown is not evaluated, so the
  // countdown stands still instead of running down.
  if ((guest::Read16(actor + kActorEvent) & 0x8000) == 0 &&
      CountDown(actor + kActorEventCountdown)) {
    guest::Write16(actor + kActorEventMoveA, 0xFFFF);
    guest::Write16(actor + kActorEventMoveB, 0xFFFF);
  }
  const bool command_moves = S(actor + kActorMoveFlags) < 0;
  // Differing indices mean entries are still waiting. Without a command move they are dropped by
  // setting both indices to 0, which makes the queue empty.
  if (!command_moves &&
      guest::Read16(actor + kActorQueueRead) != guest::Read16(actor + kActorQueueWrite)) {
    guest::Write16(actor + kActorQueueRead, 0);
    guest::Write16(actor + kActorQueueWrite, 0);
    guest::Write16(actor + kActorQueueFollowed, 0xFFFF);
  }
  // The lock is set by this press while none of the low seven input bits is held. It is released
  // on a later frame that lacks this combination and has no command move running.
  if ((guest::Read16(actor + kActorPress) & 0x200) &&
      (guest::Read16(actor + kActorInput) & 0x7F) == 0) {
    Or(actor + kActorLocks, 0x40000);
    Call(ctx, sub_0003F310, {actor + kActorMatcher});
    Clear(actor + kActorControlFlags, 0x2000000);
  } else if (!command_moves) {
    Clear(actor + kActorLocks, 0x40000);
  }
}

// One probe straight down through `position` (three floats in guest
// memory): the probe's bits, with the height it found in `height`.
uint32_t Probe(X86Context& ctx, uint32_t position, uint32_t result, uint32_t scan) {
  // The result is zeroed first so that a height from an earlier probe cannot be mistaken for this
  // one's.
  guest::WriteF32(result, 0.0f);
  return guest::Call(ctx, sub_0006A1B0, {position, result, scan});
}

// Probes below node 5, node 3 and, depending on the status, the stored position. One probe with
// ground is enough to count as standing. Returns 1 just on the frame the ground is lost, and 0
// both while standing and on later frames without ground.
int32_t GroundCheck(X86Context& ctx, uint32_t actor) {
  // Sixteen bytes of guest stack: three floats of position, then the result height at offset 12.
  game::render_device::Locals locals(ctx, 16);
  const uint32_t position = locals.at(0), result = locals.at(12);
  const uint32_t status = actor + kActorStatus;
  // Must be read before the bit is cleared, since the difference between the old and the new state
  // decides whether the fall has just begun.
  const bool was_airborne = (R(status) & 0x80000) != 0;
  Clear(status, 0x80000);
  bool no_ground = true;
  float spare = 0.0f;
  const uint32_t model = R(actor + kActorInstance);
  const auto node_probe = [&](uint32_t node, uint32_t scan) {
    const uint32_t scene = NodeScene(model, node);
    guest::Write32(position, R(scene + 80));
    maths::Fstp(position + 4, Fld(ctx, scene + 96) + Fld(ctx, kProbeRaise));
    guest::Write32(position + 8, R(scene + 112));
    return Probe(ctx, position, result, scan);
  };
  const auto stored_probe = [&](uint32_t scan) {
    guest::Write32(position, R(actor + kActorPosition));
    maths::Fstp(position + 4, Fld(ctx, actor + kActorVerticalPosition) + Fld(ctx, kProbeRaise));
    guest::Write32(position + 8, R(actor + kActorPosition + 8));
    return Probe(ctx, position, result, scan);
  };
  // Zero bits mean usable ground, and a later success overwrites the height of an earlier one. A
  // failed probe's height is kept aside, to be used if no probe succeeds.
  const auto take = [&](uint32_t bits) {
    if (bits == 0) {
      guest::Write32(actor + kActorHeight, R(result));
      no_ground = false;
    } else {
      spare = guest::ReadF32(result);
    }
  };
  take(node_probe(5, 0));
  uint32_t contact;
  if (R(status) & 0x40000) {
    take(node_probe(3, 0));
    contact = stored_probe(1);
    // Just bit 0 decides about ground here; the higher bits of the same answer drive the contact
    // events below.
    take(contact & 1);
  } else {
    contact = node_probe(3, 1);
    if (contact & 1) {
      spare = guest::ReadF32(result);
    } else {
      // The returned bits are dropped on purpose of the flow: node 3 has already established
      // ground, and this probe replaces the result with the height under the stored position.
      stored_probe(0);
      guest::Write32(actor + kActorHeight, R(result));
      no_ground = false;
    }
  }

  // The flags are copied before the contact bits are cleared. An event is sent when its bit is
  // absent from that copy, so a lasting contact renews its bit each frame but sends its message
  // once.
  const uint32_t flags = actor + kActorFlags, o = R(flags);
  Clear(flags, 0x1F8000);
  const auto contact_event = [&](uint32_t event) {
    if ((o & event) == 0) SendEvent(ctx, actor, event);
    Or(flags, event);
  };
  // The first two contacts exclude each other, with 0x1000 taking precedence; the next ones are
  // tested independently, and the last sets a flag without a message.
  if (contact & 0x1000) {
    contact_event(0x8000);
  } else if (contact & 0x2000) {
    contact_event(0x10000);
  }
  if (contact & 0x4000) contact_event(0x20000);
  if (contact & 0x8000) contact_event(0x40000);
  if (contact & 0x40000000) Or(flags, 0x80000);

  if (!no_ground) return 0;
  int32_t left = 0;
  guest::WriteF32(actor + kActorHeight, spare);
  // First frame without ground: broadcasts value 0, which none of the contact events uses.
  if (!was_airborne) {
    Clear(actor + kActorControlFlags, 0x7);
    Clear(status, 0x1000000);
    SendEvent(ctx, actor, 0);
    left = 1;
  }
  Or(status, 0x80000);
  guest::Call(ctx, sub_00069FD0, {0});
  const Real scene_height(ctx, x87::Pop(ctx));
  // The test uses last frame's flags: contact 0x40000 was present and 0x20000 was not.
  if ((R(actor + kActorControlFlags) & 0x80000) && (o & 0x60000) == 0x40000) {
    Call(ctx, sub_00036680, {actor, 64, 0});
  }
  // With status bit 0x80 set, node 3 may still be higher than the scene height less the margin. In
  // that case the fall is not yet counted as final.
  const bool above = (R(status) & 0x80) &&
                     scene_height - Fld(ctx, kFallMargin) < Fld(ctx, NodeScene(model, 3) + 96);
  if (!above && (guest::Read8(actor + kActorProtection) & 0x2) == 0) {
    Or(flags, 0x10);
    // The three damage fields take -1 as a mark, not as an amount.
    W(actor + kActorDamage, -1);
    W(actor + kActorPermanentDamage, -1);
    W(actor + kActorShownDamage, -1);
  }
  // Tested again from memory because 0x10 may have been set on an earlier frame. The negative down
  // timer also stops hit application from extending it.
  if (R(flags) & 0x10) {
    W(actor + kActorDownTimer, -1);
    Or(flags, 0x20);
  }
  if (left == 1) KnockBack(actor);
  return left;
}

void LandingFlag(uint32_t actor) {
  const uint32_t status = actor + kActorStatus, f = R(status);
  Clear(status, 0x80000000);
  // A fighter without ground was already knocked back by GroundCheck on the first such frame, so
  // just the flag is raised here.
  if (f & 0x80000) {
    Or(status, 0x80000000);
    return;
  }
  const uint32_t o = R(actor + kActorOpponent);
  if ((R(actor + kActorFlags) & 0x10000) && o != 0 && (R(o + kActorFlags) & 0x8000)) {
    Or(status, 0x80000000);
    // The copy f holds the flag as it was before this step, so the knock-back comes on the first
    // frame of the paired contact and is not restarted.
    if ((f & 0x80000000) == 0) KnockBack(actor);
  }
}

void OpponentFlags(uint32_t actor) {
  const uint32_t status = actor + kActorStatus;
  Clear(actor + kActorControlFlags, 0x800);
  // Clears bits 0, 1, 9, 11, 12, 14 and 28, so what the opponent caused last frame does not
  // linger. Bits 0 and 1 are the ones GuardTest in hit_application.cpp reads; a guard needs bit 0
  // to be set again after this step.
  guest::Write32(status, R(status) & 0xEFFFA5FC);
  const uint32_t o = R(actor + kActorOpponent);
  if (o == 0) return;
  const uint32_t g = R(o + kActorMoveFlags);
  if (g & 0x80000000) Or(status, 0x1000);
  if ((g & 0x30000) && (g & 0x40800) == 0) Or(status, 0xA00);
  if ((g & 0x8000000) && (g & 0x40000) == 0) Or(status, 0x200);
}

void DecisionStep(X86Context& ctx, uint32_t actor) {
  // Zeroed before the state machine runs, so that a nonzero count afterwards can only come from
  // this frame. If it is still zero, the separate intercept test gets its turn.
  W(kInterceptTests, 0);
  const int32_t r = static_cast<int32_t>(Call(ctx, sub_0003B280, {actor, 0}));
  if (R(kInterceptTests) == 0 && Call(ctx, sub_000531D0, {actor, 0}) != 0) {
    Call(ctx, sub_00053250, {actor});
  }
  // A negative answer keeps the current move. The intercept test above has run by then either way.
  if (r < 0) return;
  // The low 14 bits are the move and 0x8000 is a modifier kept in status bit 0x40: 0x8005 selects
  // move 5 with that bit set. If move 5 is already current, the return below leaves the bit as it
  // was.
  const int32_t move = r & 0x3FFF;
  if (move == S(actor + kActorMove)) return;
  W(actor + kActorMove, move);
  if (r & 0x8000) {
    Or(actor + kActorStatus, 0x40);
  } else {
    Clear(actor + kActorStatus, 0x40);
  }
}

// Both bits must be set; either one alone does not count.
bool StrikingOpponentHolds(uint32_t o) {
  return (R(o + kActorMoveFlags) & 0x10400000) == 0x10400000;
}

// A delayed sound whose delay runs out this frame is posted.
void DelayedSound(X86Context& ctx, uint32_t actor, uint32_t number, uint32_t delay, bool gated) {
  // Zero means nothing is pending. With a step of 256, a delay of 600 goes to 344, then 88, and is
  // posted on the third frame.
  const int32_t left = S(actor + delay);
  if (left <= 0) return;
  W(actor + delay, left - TimeStep(actor));
  if (left - TimeStep(actor) > 0) return;
  W(actor + delay, 0);
  const int32_t n = S(actor + number);
  // The delay is already 0 here, so a gated sound whose command move has ended is dropped, not
  // postponed.
  if (n >= 0 && (!gated || S(actor + kActorMoveFlags) < 0)) {
    PostSound(ctx, kSoundId, PortSound(actor, static_cast<uint32_t>(n)), 0);
  }
}

// Advances the motion and the fighter's timers by one time step. The order counts: timer 624 is
// settled before timer 620, and the idle count and the 0x4000 flag depend on the results of both.
void Timers(X86Context& ctx, uint32_t actor) {
  const int32_t s = TimeStep(actor);
  const uint32_t motion = R(actor + kActorPartMap), o = R(actor + kActorOpponent);
  maths::Fstp(motion + kMotionSpeed, Real(ctx, s) * Real(ctx, guest::ReadF64(kStepToSpeed)));
  if (guest::ReadF32(actor + kActorWindowFactor) != guest::ReadF32(decision::kImageZero)) {
    const Real now = Fld(ctx, motion + kMotionTime);
    // Inside the window the speed just stored is multiplied by the factor. The tolerance widens
    // the start of the window, not its end.
    if (Fld(ctx, actor + kActorWindowStart) - Fld(ctx, kWindowTolerance) <= now &&
        now <= Fld(ctx, actor + kActorWindowEnd)) {
      maths::Fstp(motion + kMotionSpeed,
                  Fld(ctx, motion + kMotionSpeed) * Fld(ctx, actor + kActorWindowFactor));
    }
  }
  W(actor + kActorTimeAccumulator, S(actor + kActorTimeAccumulator) + s);
  W(actor + kActorMoveTime, S(actor + kActorMoveTime) + s);

  // A negative idle count is switched off and stays so.
  const auto idle_tick = [&] {
    if (S(actor + kActorIdle) >= 0) W(actor + kActorIdle, S(actor + kActorIdle) + s);
  };
  if (const int32_t t = S(actor + kActorTimer624); t > 0) {
    W(actor + kActorTimer624, t - s);
    // Ends once less than a full step remains, not at zero: with a step of 256, 500 leaves 244 and
    // ends at once, while 512 leaves 256 and lasts one more frame.
    if (t - s < s) {
      W(actor + kActorTimer624, 0);
      if (!(StrikingOpponentHolds(o) && (R(o + kActorControlFlags) & 0x20))) {
        W(actor + kActorAttackSlot, 0);
      }
      if (Phase(actor) == 3 && (R(actor + kActorMoveFlags) & 0x1000000)) {
        W(actor + kActorAttackSlot, -1);
      } else {
        // OpponentFlags clears this bit again when it next runs.
        Or(actor + kActorControlFlags, 0x800);
      }
    }
  }
  if (const int32_t t = S(actor + kActorTimer620); t > 0) {
    W(actor + kActorTimer620, t - s);
    if (t - s <= 0) {
      W(actor + kActorTimer620, 0);
      W(actor + kActorAttackSlot, -1);
      // The idle count runs while both timers are at zero. This covers the frame on which timer
      // 620 ends, which the else branch misses.
      if (S(actor + kActorTimer624) == 0) idle_tick();
    }
  } else if (S(actor + kActorTimer624) == 0) {
    idle_tick();
  }
  const int32_t w = S(actor + kActorTimer620);
  if (const int32_t t = S(actor + kActorHitLock); t > 0) {
    W(actor + kActorHitMarker, -1);
    W(actor + kActorHitLock, t - s);
    // The lock also falls as soon as the fighter is in a move other than 1, however much time is
    // left.
    if (t - s <= 0 || S(actor + kActorMove) != 1) {
      W(actor + kActorHitLock, 0);
      W(actor + kActorHitMarker, 0);
    }
  }
  if (StrikingOpponentHolds(o) && S(o + kActorInterceptCount) == 0 &&
      S(actor + kActorAttackSlot) >= 0) {
    W(actor + kActorAttackSlot, -1);
  }
  if (S(actor + kActorAttack) < 0 && w <= 3071 && S(actor + kActorIdle) <= s) {
    Or(actor + kActorControlFlags, 0x4000);
  } else {
    Clear(actor + kActorControlFlags, 0x4000);
  }
  if (const int32_t t = S(actor + kActorEscapeCount); t > 0) {
    // A press from the 0x27F set makes the count run three times as fast: 700 with a step of 256
    // loses 768 and stops at 0, where it would otherwise be 444.
    const int32_t step = (guest::Read16(actor + kActorPress) & 0x27F) ? 3 * s : s;
    W(actor + kActorEscapeCount, t - step < 0 ? 0 : t - step);
    Call(ctx, sub_000698C0, {actor});
    Call(ctx, sub_00069900, {actor});
  }
  DelayedSound(ctx, actor, kActorHitSound, kActorHitSoundDelay, true);
  DelayedSound(ctx, actor, kActorSound, kActorSoundDelay, false);
}

// The states and nodes the aim step names (97, 100 and 6) exist only in a
// model of that many nodes: one NodeProgramState per node, none without the
// node programs. A smaller model has no such entry, and the memory past its
// arrays belongs to others, so nothing is written there.
bool HasNode(uint32_t model, uint32_t index) {
  // Indices start at 0, so node 6 needs a count of at least 7.
  return static_cast<int32_t>(R(model + kModelNodeCount)) > static_cast<int32_t>(index);
}

// Points the node programs of this fighter at the opponent's node 6. With no opponent, or a model
// too small, the target is written as 0, which removes an older pointer.
void AimTargets(uint32_t actor) {
  const uint32_t o = R(actor + kActorOpponent);
  uint32_t target = 0;
  if (o != 0 && R(o + kActorInstance) != 0 && HasNode(R(o + kActorInstance), 6))
    target = NodeScene(R(o + kActorInstance), 6);
  const uint32_t model = R(actor + kActorInstance);
  const uint32_t states = R(model + kModelPrograms);
  for (uint32_t entry : {97u, 100u}) {
    if (states != 0 && HasNode(model, entry))
      guest::Write32(states + kProgramStateSize * entry + kProgramTarget, target);
  }
  if (!HasNode(model, 6)) return;
  const uint32_t node6 = R(model + kModelNodes) + kNodeSize * 6;
  // Bit 0 of the node record and the target of program 6 go together: while the bit is off the
  // target keeps its old value.
  if (R(actor + kActorStatus) & 0x10000) {
    Or(node6, 1);
    if (states != 0) guest::Write32(states + kProgramStateSize * 6 + kProgramTarget, target);
  } else {
    Clear(node6, 1);
  }
}

}  // namespace

GUEST_FUNCTION(000379F0) {
  Reset(ctx, Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00036350) {
  Countdowns(ctx, Arg(ctx, 0));
  guest::Return(ctx);
}

// The one entry here that hands back a value: 1 on the frame the ground is lost.
GUEST_FUNCTION(00037B20) {
  Result(ctx, GroundCheck(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00036460) {
  LandingFlag(Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000364F0) {
  OpponentFlags(Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00036580) {
  DecisionStep(ctx, Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000367B0) {
  Timers(ctx, Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000389C0) {
  AimTargets(Arg(ctx, 0));
  guest::Return(ctx);
}
