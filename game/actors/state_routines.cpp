// The state routines of the decision chain: one runs per frame, chosen by the
// flags of the move the fighter performs (ground, air, down and four small
// ones). Three of them dispatch the held direction through image tables
// whose case bodies each propose one move.
#include "game/actors/actor_messages.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matcher.h"
#include "game/actors/decisions.h"
#include "game/actors/forms.h"
#include "game/actors/meters.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;
using namespace game::actors::decision;
using guest::Arg;
using guest::Call;
using maths::Fld;
using maths::Real;

namespace {

// Works out what a fighter may do next from its current move, held direction, buttons, timers and
// heights. Each routine either returns a move number, leaves a proposal behind and returns
// kNoDecision so that the caller's chain can go on, or returns kJumped when a table entry led to
// code run in its place. They share the direction and double tap globals, which must be filled
// before they run. Ground, air and down carry most of the rules; the small ones mainly set status
// bits and ask Intercept.
constexpr uint32_t kCloseRange = 0x14195C, kStandLevel = 0x140BE4, kSlowSpeed = 0x140C98,
                   kDropLevel = 0x140DA4, kLandLevel = 0x141960, kFallSpeed = 0x141964;
constexpr float kDashSpeed = 0.390625f, kTurnRise = 0.15f;

// A direction table: index direction - 1; each known body proposes one move
// (a negative value proposes nothing), an index past the end proposes
// `beyond`.
struct DirectionTable {
  guest::JumpTable table;
  const int32_t* moves;
  uint32_t count;
  int32_t beyond;
};

constexpr uint32_t kDownBodies[] = {0x39F65, 0x39F76, 0x39F87, 0x39F98, 0x39FA9};
constexpr int32_t kDownMoves[] = {118, 117, 115, 116, 113};
constexpr uint32_t kLyingBodies[] = {0x39FE2, 0x39FF3, 0x3A004, 0x3A015, 0x3A026};
constexpr int32_t kLyingMoves[] = {124, 123, 121, 122, 119};
constexpr uint32_t kRollBodies[] = {0x3A24C, 0x3A258, 0x3A264, 0x3A270, 0x3A276};
constexpr int32_t kRollMoves[] = {26, 27, 28, 6, -1};
constexpr uint32_t kGroundBodies[] = {0x3A550, 0x3A55C, 0x3A57E, 0x3A58A, 0x3A596, 0x3A5B6};
constexpr int32_t kGroundMoves[] = {2, 3, 11, 13, 14, -1};

// Covers directions 1 to 8 through the image table, whose entry selects one of five bodies and so
// one of five moves; a direction of 0 or above 8 proposes 113.
const DirectionTable kDownTable{{"down directions", 0x3A038, kDownBodies}, kDownMoves, 8, 113};
const DirectionTable kLyingTable{{"lying directions", 0x3A058, kLyingBodies}, kLyingMoves, 8, 119};
const DirectionTable kRollTable{{"roll directions", 0x3A2D4, kRollBodies}, kRollMoves, 6, 6};
const DirectionTable kGroundTable{
    {"ground directions", 0x3A63C, kGroundBodies}, kGroundMoves, 10, -1};

// Proposes the move of the direction's body; false when the entry was code
// the routine does not know, which has then run in its place.
bool Dispatch(X86Context& ctx, const DirectionTable& t, uint32_t actor, uint32_t direction) {
  // Direction 0 wraps to 0xFFFFFFFF, fails the range test and is treated like an index past the
  // end. In the roll table, directions 0 and 7 both propose move 6.
  const uint32_t index = direction - 1;
  if (index >= t.count) {
    if (t.beyond >= 0) Propose(t.beyond);
    return true;
  }
  const int c = t.table.Case(index);
  if (c == guest::JumpTable::kUnknown) {
    // The caller must return kJumped straight after a false result and do no further work of its
    // own.
    t.table.Jump(ctx, index);
    return false;
  }
  if (t.moves[c] >= 0) Propose(t.moves[c]);
  // The ground table's moves 3 and 14 forget the previous move of a low
  // guard.
  if (&t == &kGroundTable && (t.moves[c] == 3 || t.moves[c] == 14) &&
      (R(actor + kActorStatus) & 0x100000)) {
    W(actor + kActorPreviousMove, -1);
  }
  return true;
}

// The height of the scene node of model node `node`: the reference levels of
// the air and attack routines.
Real NodeLevel(const X86Context& ctx, uint32_t actor, uint32_t node) {
  const uint32_t model = R(actor + kActorInstance);
  const uint32_t scene = R(R(model + 56) + 180 * node + 168);
  return Fld(ctx, scene + 96);
}

Real AboveGround(const X86Context& ctx, uint32_t actor, uint32_t constant) {
  return (Fld(ctx, actor + kActorHeight) + Fld(ctx, constant)).Stored();
}

// The same two calls and result as the powered ending of Decide, for routines that start the
// powered move themselves.
int32_t PoweredStart(X86Context& ctx, uint32_t actor) {
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_0003F340, {actor});
  return kPoweredMove;
}

int32_t Intercept(X86Context& ctx, uint32_t actor) {
  return static_cast<int32_t>(Call(ctx, sub_000392B0, {actor}));
}

int32_t GroundRoutine(X86Context& ctx, uint32_t actor) {
  const uint32_t status = actor + kActorStatus;
  Or(status, 0x10000000);
  // Leaves before move 1 is proposed, so a locked actor adds no candidate here.
  if (R(actor + kActorLocks) & 1) return kNoDecision;
  if (!OnGround(ctx, actor) && (R(actor + kActorMoveFlags) & 0x40101800) == 0) {
    Clear(status, 0x10000000);
    W(actor + kActorMove, kAirborneMove);
    W(actor + kActorPreviousMove, -1);
    return Candidate();
  }
  // Proposed before any button or direction is looked at, so a frame without input still has a
  // candidate.
  Propose(1);
  if (S(actor + kActorAttackLock) > 0) return 1;
  if (S(actor + kActorDownTimer) > 0) W(actor + kActorDownTimer, 0);
  Or(status, 0x10004000);
  if (const int32_t r = Intercept(ctx, actor); r >= 0) return r;

  const uint32_t w = guest::Read16(actor + kActorInput);
  if (w & 0x200) {
    if (Call(ctx, sub_00038AE0, {0}, {.esi = actor}) != 0) return PoweredStart(ctx, actor);
    // Only reached when the reaction above did not answer, and only in phase 0.
    if ((guest::Read16(actor + kActorRecentPress) & 0x40) && Phase(actor) == 0) {
      if (Call(ctx, sub_0004EDA0, {actor}) == 0) return 189;
      PoweredStart(ctx, actor);
      Call(ctx, sub_00036320, {actor, 0, 60});
      // The input is read again from the actor rather than taken from w, since the calls above may
      // have changed it.
      if ((guest::Read16(actor + kActorInput) & 0x200) &&
          (guest::Read16(actor + kActorInput) & 0x30) && (R(actor + kActorResetWord) & 8) == 0) {
        Call(ctx, sub_00038AE0, {1}, {.esi = actor});
      } else {
        W(actor + kActorResetWord, 4);
      }
      return kPoweredMove;
    }
  }

  const uint32_t d = R(kDirection);
  if (w & 0x80) {
    const uint32_t o = R(actor + kActorOpponent);
    if (o != 0 && ((guest::Read8(actor + kActorProtection) & 1) || (d & 0x2))) {
      // The opponent must have move flag bit 31 set, be under ten of its own time steps on its
      // timer, have no idle time left and be within the close range, the limit included.
      if (S(o + kActorMoveFlags) < 0 && S(o + kActorTimer624) < 10 * TimeStep(o) &&
          S(o + kActorIdle) <= 0 &&
          guest::ReadF32(o + kActorDistance) <= guest::ReadF32(kCloseRange)) {
        // Direction bit 0x8 decides before the opponent's attack flag: direction 0xA gives 59,
        // while direction 0x2 gives 57 or 58 depending on that flag.
        const int32_t v = (d & 8) ? 59 : (R(o + kActorAttack) & 0x100) ? 57 : 58;
        Propose(v);
        // With button 0x200 also held the move is decided now; without it the proposal stands and
        // the direction table still runs.
        if (w & 0x200) return v;
      } else if (w & 0x200) {
        W(actor + kActorPreviousMove, -1);
        return Propose((d & 8) ? 59 : 57);
      }
    }
    // While button 0x80 is held, a direction without bit 0x2 or 0x8 ends the routine here, so it
    // never reaches the direction table.
    if ((d & 0xA) == 0) return kNoDecision;
  }
  // The unsigned test lets only directions 1 to 10 through: 0 wraps to a huge value, and 11 to 15
  // are too large.
  if (d - 1 <= 9 && !Dispatch(ctx, kGroundTable, actor, d)) return kJumped;
  switch (R(kDoubleTap)) {
    case 1:
      Propose(4);
      W(actor + kActorMoveClass, 5);
      break;
    case 2:
      Propose(7);
      break;
    case 8:
      Propose(17);
      break;
  }
  // These three tests run after the table and the double tap and return at once, so direction bit
  // 0x4 wins over button 0x1000, and that over 0x800.
  if (d & 4) return Propose(19);
  if (w & 0x1000) return Propose(30);
  if (w & 0x800) return Propose(31);
  return kNoDecision;
}

int32_t AirRoutine(X86Context& ctx, uint32_t actor) {
  const uint32_t m = R(actor + kActorMoveFlags);
  if ((m & 0x800) == 0) return Candidate();
  if ((m & 0x20000) && guest::ReadF32(actor + kActorSpeed) < guest::ReadF32(kSlowSpeed)) {
    const Real y = AboveGround(ctx, actor, kStandLevel);
    // Both nodes must be at or above the level; one of them below it is enough to enter the block.
    if (!(y <= NodeLevel(ctx, actor, 17) && y <= NodeLevel(ctx, actor, 20))) {
      if (m & 0x4000000) return Propose(S(actor + kActorReturnMove));
      // An actor already in move 90 proposes nothing here and goes on with the rest of the
      // routine.
      if (S(actor + kActorMove) != 90) return Propose(90);
    }
  }
  const int32_t ts = TimeStep(actor);
  int32_t j = S(actor + kActorReactionTimer);
  if (j > 0) {
    j = j - ts < 0 ? 0 : j - ts;
    W(actor + kActorReactionTimer, j);
  }
  const uint32_t l = R(actor + kActorStatus);
  const bool lo24 = (l & 0x1000000) != 0, b29 = (R(actor + kActorLocks) & 0x20000000) != 0;
  // Chooses the move for the end of a fall by the height of node 3: above the drop level it is 97
  // or 98, depending on the impulse, otherwise 138.
  const auto drop = [&] {
    if (AboveGround(ctx, actor, kDropLevel) < NodeLevel(ctx, actor, 3)) {
      return Propose(S(actor + kActorImpulse) == 2048 ? 97 : 98);
    }
    return Propose(138);
  };
  if (l & 0x80000) {
    if (!lo24 || b29) return kNoDecision;
    return drop();
  }
  if (m & 0x4000000) {
    // Flags 0x4000 and 0x10 block the drop only when both are set; either one alone does not.
    if (lo24 && !b29 && (R(actor + kActorFlags) & 0x4010) != 0x4010) return drop();
  } else if (S(actor + kActorMove) != kAirborneMove) {
    bool c;
    if (guest::ReadF32(actor + kActorRise) == guest::ReadF32(kImageZero)) {
      const float lift = guest::ReadF32(actor + kActorLift);
      // With a rise of exactly zero the contact bit is not enough: the lift, up or down, must also
      // reach the fall speed.
      c = lo24 && !((lift < 0 ? -lift : lift) < guest::ReadF32(kFallSpeed));
    } else {
      c = lo24;
    }
    if (c && !b29) return drop();
  }
  // Buttons count only once the reaction timer has reached zero, which may happen in this same
  // call.
  if (j != 0) return kNoDecision;
  if (S(actor + kActorDownTimer) > 0) W(actor + kActorDownTimer, 0);
  const uint32_t p = guest::Read16(actor + kActorPress);
  if ((p & 0x270) == 0) return kNoDecision;
  if (AboveGround(ctx, actor, kLandLevel) > NodeLevel(ctx, actor, 3)) return Propose(62);
  // Button 0x200 needs a held direction to give the dash, which also sets the speed; without one
  // the result is move 61.
  if ((p & 0x200) && R(kDirection) != 0) {
    guest::WriteF32(actor + kActorSpeed, kDashSpeed);
    return Propose(63);
  }
  return Propose(61);
}

int32_t DownRoutine(X86Context& ctx, uint32_t actor) {
  if (R(actor + kActorMoveFlags) & 0x8000000) return Candidate();
  Or(actor + kActorStatus, 0x8000);
  const int32_t t = S(actor + kActorDownTimer), ts = TimeStep(actor);
  if (t > 0) {
    const int32_t next = t - ts;
    int32_t value = next < 0 ? 0 : next;
    W(actor + kActorDownTimer, value);
    if (guest::Read16(actor + kActorPress) & 0x7F) {
      if (next <= 0) {
        value = 0;
      } else {
        // A press takes a second step off the timer. With 1000 left and a step of 256, the normal
        // count gives 744 and the press makes it 488.
        value = next - ts < 0 ? 0 : next - ts;
        W(actor + kActorDownTimer, value);
      }
    }
    // Tests the value after both deductions. The bit set here stays in the control flags and is
    // read once the timer has run out, where it replaces the direction table with a command.
    if (static_cast<uint32_t>(value) < 3840 && (guest::Read16(actor + kActorRecentPress) & 0x20)) {
      Or(actor + kActorControlFlags, 0x10000);
    }
    return kNoDecision;
  }
  // A negative timer neither counts nor lets the actor rise; only exactly zero goes on to the
  // moves below.
  if (t < 0) return kNoDecision;
  uint32_t d = R(kDirection);
  // Swaps direction bits 0x4 and 0x8 and keeps the other two: 5 becomes 9, and 9 becomes 5.
  if (guest::Read16(actor + kActorInput) & 0x100) d = (d & ~0xCu) | ((d & 4) << 1) | ((d & 8) >> 1);
  const bool rising = (R(actor + kActorControlFlags) & 0x10000) != 0;
  if (R(actor + kActorMoveFlags) & 0x20000) {
    if (rising) {
      ProposeCommand(30);
    } else if (!Dispatch(ctx, kDownTable, actor, d)) {
      return kJumped;
    }
  } else if (rising) {
    ProposeCommand(31);
  } else if (!Dispatch(ctx, kLyingTable, actor, d)) {
    return kJumped;
  }
  return kNoDecision;
}

int32_t TryIntercept(X86Context& ctx, uint32_t actor) {
  Or(actor + kActorStatus, 0x4000);
  const int32_t r = Intercept(ctx, actor);
  return r >= 0 ? r : kNoDecision;
}

int32_t Bit12Routine(X86Context& ctx, uint32_t actor) {
  const uint32_t m = R(actor + kActorMoveFlags);
  if (m & 0x40) return kNoDecision;
  const uint32_t k = m & 0x2800;
  if (k == 0) {
    Or(actor + kActorStatus, 0x4000);
    return kNoDecision;
  }
  // With only 0x2000 of the two bits set, flag 0x4000 is ignored; once 0x800 is set, flag 0x4000
  // stops the routine.
  if (k != 0x2000 && (m & 0x4000)) return kNoDecision;
  return TryIntercept(ctx, actor);
}

int32_t Bit9Routine(X86Context& ctx, uint32_t actor) {
  Or(actor + kActorStatus, 0x10004000);
  if (const int32_t r = Intercept(ctx, actor); r >= 0) return r;
  const uint32_t p = guest::Read16(actor + kActorPress), w = guest::Read16(actor + kActorInput);
  if (p & 0x200) return 1;
  // The move goes on only while 0x1000 or 0x800 is held, or 0x200 together with one of the 0x70
  // buttons; otherwise it ends in move 1.
  if ((w & 0x1800) == 0 && !((w & 0x200) && (w & 0x70))) return 1;
  const uint32_t e = R(kDirection);
  if ((w & 0x200) && (w & 0x70) && (e & 0xC) == 0) return Propose(57);
  // The sum of the two yaw halfwords wraps to a signed 16-bit angle: 0x7000 + 0x2000 becomes
  // -0x7000. Adding 0x8000 on the next line turns it by half a circle.
  const int32_t s =
      static_cast<int16_t>(guest::Read16(actor + kActorYaw0) + guest::Read16(actor + kActorYaw1));
  W(actor + kActorLaunchAngle, (e & 2) ? s + 0x8000 : s);
  guest::WriteF32(actor + kActorDamping, 0.0f);
  guest::WriteF32(actor + kActorRise, (e & 3) ? kTurnRise : 0.0f);
  const int32_t move = S(actor + kActorMove);
  // Moves 30 and 31 swap when the button of the other one is newly pressed.
  if (move == 31 && (p & 0x1000)) return 30;
  if (move == 30 && (p & 0x800)) return 31;
  return kNoDecision;
}

int32_t Bit10Routine(X86Context& ctx, uint32_t actor) {
  const uint32_t m = R(actor + kActorMoveFlags);
  if (m & 0x8) {
    if (m & 0x2) {
      if (!Dispatch(ctx, kRollTable, actor, R(kDirection))) return kJumped;
      // Runs after the table so that this status bit has the last word over the roll direction.
      if (R(actor + kActorStatus) & 0x1000000) Propose(6);
    }
    Or(actor + kActorStatus, 0x4000);
  } else if (R(kDirection) != 1) {
    W(actor + kActorMoveClass, 6);
  }
  if (guest::Read16(actor + kActorPress) & 0x200) Propose(60);
  // Tests the move being performed, not the one proposed above; only move 6 may be intercepted.
  if (S(actor + kActorMove) != 6) return kNoDecision;
  const int32_t r = Intercept(ctx, actor);
  return r >= 0 ? r : kNoDecision;
}

}  // namespace

GUEST_FUNCTION(0003A310) {
  Result(ctx, GroundRoutine(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(0003A670) {
  Result(ctx, AirRoutine(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(00039E60) {
  Result(ctx, DownRoutine(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(0003A080) {
  Result(ctx, Bit12Routine(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(0003A120) {
  Result(ctx, Bit9Routine(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(0003A220) {
  Result(ctx, Bit10Routine(ctx, Arg(ctx, 0)));
}

GUEST_FUNCTION(0003A2F0) {
  // Input bit 0x8 held means no proposal. The result is kNoDecision either way, so the caller goes
  // on to its tail.
  if ((guest::Read16(guest::Arg(ctx, 0) + kActorInput) & 0x8) == 0) Propose(1);
  Result(ctx, kNoDecision);
}
