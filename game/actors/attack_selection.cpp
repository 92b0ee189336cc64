// The last link of the decision chain: turns the fighter's buttons, the
// command the input history matched and the queue the command matcher
// filled into an attack. Most attacks are left as a candidate command for
// the state machine's tail (move = command + 144).
#include "game/actors/actor_messages.h"
#include "game/actors/actor_steps.h"
#include "game/actors/command_matcher.h"
#include "game/actors/decisions.h"
#include "game/actors/forms.h"
#include "game/actors/meters.h"
#include "game/maths/guest_floats.h"

using namespace game::actors;
using namespace game::actors::decision;
using guest::Arg;
using guest::Call;
using maths::Fld;

namespace {

// Sorts the fighter by its move flags into three main paths. A set top bit leads to the reaction
// test, the powered move, the matched command and then the queue; 0x1000 leads to the matched and
// stored commands; otherwise direction and buttons choose. An attack leaves either as a returned
// value or as a proposed candidate with kNoDecision returned. Proposing does not end the
// selection, so the order of the tests matters. The direction and recent-button words sit at fixed
// addresses outside the ActorRecord and must hold this actor's input beforehand.
constexpr uint32_t kThrowReach = 0x141968;  // float
constexpr uint32_t kQueueSize = 16;
// A queued command's result carries bit 15, which the decision step turns
// into the "queued command running" status bit.
constexpr int32_t kQueuedResult = 0x8090;
// A move returned directly already includes the 144 that a candidate still lacks: command 39 + 144
// = 183, the powered command move.
constexpr int32_t kPoweredShort = 189, kPoweredCommandMove = 183, kRecoveryAfterSpecial = 2560;

uint32_t Input(uint32_t actor) {
  return guest::Read16(actor + kActorInput);
}
uint32_t Recent(uint32_t actor) {
  return guest::Read16(actor + kActorRecentPress);
}

// The powered reaction's own entry, once the gauge has been found full
// enough: the held buttons decide whether it goes through the reaction test.
void EnterPowered(X86Context& ctx, uint32_t actor) {
  Call(ctx, sub_00036320, {actor, 0, 60});
  if ((Input(actor) & 0x200) && (Input(actor) & 0x30) && (R(actor + kActorResetWord) & 8) == 0) {
    Call(ctx, sub_00038AE0, {1}, {.esi = actor});
  } else {
    // The whole word is replaced, so the bits 0x10, 0x100 and 0x800 that SelectAttack tests are
    // dropped too.
    W(actor + kActorResetWord, 4);
  }
}

int32_t ClearAnd190(X86Context& ctx, uint32_t actor) {
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_0003F340, {actor});
  return kPoweredMove;
}

// Both clearing calls come before the gauge test, so the short move clears the same state as the
// full one. Only the full one goes through EnterPowered.
int32_t PoweredMove(X86Context& ctx, uint32_t actor) {
  Call(ctx, sub_000698C0, {actor});
  Call(ctx, sub_0003F340, {actor});
  if (Call(ctx, sub_0004EDA0, {actor}) == 0) return kPoweredShort;
  EnterPowered(ctx, actor);
  return kPoweredMove;
}

// The command the input history matched: its move, kNoDecision when phase 3
// just ended, or kNoMatch, after which the caller goes on.
constexpr int32_t kNoMatch = -3;
int32_t HistoryCommand(X86Context& ctx, uint32_t actor) {
  if (Call(ctx, sub_000390D0, {actor}) != 0) return kNoDecision;
  const int32_t v = static_cast<int32_t>(Call(ctx, sub_00038A50, {actor}));
  // Proposed even when v is negative; the kNoMatch return then lets the caller go on to other
  // sources.
  ProposeCommand(v);
  return v >= 0 ? v : kNoMatch;
}

// The first button of B1, B2, B3 pressed lately proposes its command.
bool Buttons(int32_t b1, int32_t b2, int32_t b3) {
  // Lower bits win: with 0x10 and 0x40 both set, b1 is proposed and b3 ignored.
  const uint32_t mask = R(kRecentMask);
  if (mask & 0x10)
    ProposeCommand(b1);
  else if (mask & 0x20)
    ProposeCommand(b2);
  else if (mask & 0x40)
    ProposeCommand(b3);
  else
    return false;
  return true;
}

// Takes the next queued command once the actor has idled long enough. While the queue is empty or
// its entry is not due, a fresh press of 0x200 can start a special instead.
int32_t TakeQueued(X86Context& ctx, uint32_t actor, uint32_t m) {
  const int32_t i = S16(actor + kActorQueueRead);
  const int32_t idle = S(actor + kActorIdle);
  // Equal read and write indices mean an empty ring. Each slot has its own threshold: for slot 3
  // it is the word at +1970 + 6, and an idle count of 512 against a threshold of 768 still waits.
  if (i == S16(actor + kActorQueueWrite) || idle <= 0 ||
      idle < S16(actor + kActorQueueThresholds + 2 * i)) {
    // The special needs time left on the timer, neither blocking status bit, both attack bits at
    // once and the button pressed this very frame.
    if (S(actor + kActorTimer624) <= 0 || (R(actor + kActorStatus) & 0x40080) ||
        (R(actor + kActorAttack) & 0x40002000) != 0x40002000 ||
        (guest::Read16(actor + kActorPress) & 0x200) == 0) {
      return kNoDecision;
    }
    if (R(actor + kActorControlFlags) & 0x8000) {
      Call(ctx, sub_00038F60, {actor, 0, 0});
    } else {
      Call(ctx, sub_0003F340, {actor});
      Call(ctx, sub_000698C0, {actor});
      Call(ctx, sub_00069900, {actor});
      Call(ctx, sub_00069930, {actor});
    }
    Call(ctx, sub_0005A1F0, {actor});
    Call(ctx, sub_00036680, {actor, static_cast<uint32_t>(-32), 0});
    W(actor + kActorAttackLock, kRecoveryAfterSpecial);
    Propose((m & 0x10) ? 11 : 1);
    return kNoDecision;
  }
  // Tested before the read index moves, so a nonzero answer leaves the entry queued.
  if (Call(ctx, sub_000390D0, {actor}) != 0) return kNoDecision;
  const int32_t c = S16(actor + kActorQueue + 2 * i);
  ProposeCommand(c);
  // The followed index is reset to -1 once its entry is consumed, so it does not point at a slot
  // that may be refilled.
  if (i == S16(actor + kActorQueueFollowed)) guest::Write16(actor + kActorQueueFollowed, 0xFFFF);
  // The index wraps at the ring size: after slot 15 comes slot 0.
  guest::Write16(actor + kActorQueueRead, static_cast<uint16_t>((i + 1) % kQueueSize));
  W(actor + kActorPreviousMove, -1);
  // 0x8090 is bit 15 plus 144, so queued command 5 returns 0x8095: move 149 with the queued mark.
  return c + kQueuedResult;
}

// Writing -1 after the proposal uses the command up, so it is proposed once.
void TakeStoredCommand(uint32_t actor) {
  ProposeCommand(S16(actor + kActorStoredCommand));
  guest::Write16(actor + kActorStoredCommand, 0xFFFF);
}

int32_t SelectAttack(X86Context& ctx, uint32_t actor) {
  const uint32_t m = R(actor + kActorMoveFlags);
  const int32_t ts = TimeStep(actor);
  const uint32_t attack = R(actor + kActorAttack), reset = R(actor + kActorResetWord);
  const bool neg = static_cast<int32_t>(m) < 0;
  bool flag3 = false, flag4 = false;
  if (neg) {
    const bool free = (attack & 2) == 0 && (R(actor + kActorControlFlags) & 0x8000) == 0;
    // Equality, not a minimum: the reaction and powered tests open only while the idle count is
    // exactly one time step. The opponent test below accepts later frames too.
    if (S(actor + kActorIdle) == ts && free) {
      flag3 = true;
      flag4 = static_cast<int32_t>(attack) < 0 || (reset & 0x10) ||
              ((attack & 0x2000) == 0 && (reset & 0x800));
    }
    const uint32_t o = R(actor + kActorOpponent);
    if ((Phase(actor) != 0 || (reset & 0x100)) && S(actor + kActorIdle) >= ts && (m & 0x800) == 0 &&
        (guest::Read8(actor + kActorStatus) & 0x80) == 0 && (m & 0x1000000) == 0 &&
        (R(o + kActorMoveFlags) & 0x2000080) && free &&
        (guest::Read16(actor + kActorPress) & 0x4)) {
      Call(ctx, sub_00036680, {actor, static_cast<uint32_t>(-32), 0});
      return Propose(33);
    }
  }
  // Flags that bar an attack. 0x80000 bars only with the top bit clear, so 0x80080000 passes this
  // part, and 0x200 bars only together with 0x8.
  if ((m & 0x48040) || (m & 0x80080000) == 0x80000 || (m & 0x1000000) || (m & 0x208) == 0x208) {
    return kNoDecision;
  }
  if (neg) {
    if (flag3 && Call(ctx, sub_00038AE0, {0}, {.esi = actor}) != 0) return ClearAnd190(ctx, actor);
    if (flag4) {
      // Accepted are all three attack buttons (0x70), or 0x200 with 0x40 and exactly one of 0x10
      // and 0x20.
      const uint32_t k = Recent(actor) & 0x270;
      if ((k == 0x70 || k == 0x260 || k == 0x250) && Phase(actor) == 0) {
        return PoweredMove(ctx, actor);
      }
      if (S16(actor + kActorMatchedCommand) >= 0 && (R(actor + kActorMatchFlags) & 0x20)) {
        // kNoDecision also differs from kNoMatch, so a phase end stops here and does not reach the
        // queue.
        if (const int32_t r = HistoryCommand(ctx, actor); r != kNoMatch) return r;
      }
    }
    return TakeQueued(ctx, actor, m);
  }
  if (m & 0x1000) {
    const uint32_t k = m & 0x2800;
    if (k == 0 && S16(actor + kActorMatchedCommand) >= 0) {
      if (const int32_t r = HistoryCommand(ctx, actor); r != kNoMatch) return r;
    }
    const uint32_t q = R(actor + kActorStoredWord);
    if ((q & 0x20000) == 0) {
      // With 0x2000 set and 0x800 clear, a stored command marked 0x40000 is discarded instead of
      // waiting.
      if ((q & 0x40000) && k == 0x2000) {
        guest::Write16(actor + kActorStoredCommand, 0xFFFF);
      } else if (m & 0x800) {
        // The stored command is released once model node 3 is higher than the ground height plus
        // the stored offset. Nodes are 180 bytes, the scene pointer is at +168 and its world
        // height at +96.
        const auto level = (Fld(ctx, actor + kActorStoredOffset) + Fld(ctx, actor + kActorHeight));
        const uint32_t model = R(actor + kActorInstance);
        const uint32_t scene = R(R(model + 56) + 180 * 3 + 168);
        if (level.Stored() < Fld(ctx, scene + 96)) TakeStoredCommand(actor);
      }
    } else if (k == 0) {
      TakeStoredCommand(actor);
    }
    if ((m & 0x800) && (Recent(actor) & 0x40) && Call(ctx, sub_0004EDA0, {actor}) != 0 &&
        Phase(actor) == 0) {
      EnterPowered(ctx, actor);
      return kPoweredMove;
    }
    return kNoDecision;
  }
  uint32_t d = R(kDirection);
  if (m & 0x400) {
    if (m & 0x8) {
      // When this test fails, control falls through to the matched command and the standing button
      // choice.
      if ((m & 0x2) && (d & 1)) {
        if (R(kRecentMask) & 0x10) {
          ProposeCommand(7);
        } else if (R(kRecentMask) & 0x20) {
          ProposeCommand(23);
        } else if (Recent(actor) & 0x40) {
          // Outside phase 0 the third button only proposes 39; in phase 0 it must first pass the
          // gauge test, and then also enters the powered state.
          if (Phase(actor) != 0) {
            ProposeCommand(39);
            return kNoDecision;
          }
          if (Call(ctx, sub_0004EDA0, {actor}) == 0) return kNoDecision;
          EnterPowered(ctx, actor);
          ProposeCommand(39);
          return kPoweredCommandMove;
        }
        return kNoDecision;
      }
    } else {
      if ((m & 0x2) == 0) return kNoDecision;
      Buttons(6, 22, 38);
      return kNoDecision;
    }
  } else if (m & 0x20) {
    Buttons(10, 26, 42);
    return kNoDecision;
  }
  if (S16(actor + kActorMatchedCommand) >= 0) {
    if (const int32_t r = HistoryCommand(ctx, actor); r != kNoMatch) return r;
    // HistoryCommand runs guest routines, so the direction is read again instead of trusting the
    // copy taken before them.
    d = R(kDirection);
  }
  const uint32_t f = R(actor + kActorStatus);
  if (d & 8) {
    if (f & 0x400000) {
      Buttons(12, 28, 44);
    } else if (d & 1) {
      Buttons(4, 20, 36);
    } else {
      const bool back = (d & 2) != 0;
      Buttons(back ? 5 : 3, back ? 21 : 19, back ? 37 : 35);
    }
    // These proposals follow the ordinary ones for the same buttons, so the throw commands come
    // last when the opponent is within reach.
    if ((f & 0x800) && guest::ReadF32(actor + kActorDistance) < guest::ReadF32(kThrowReach) &&
        (Recent(actor) & 0x8)) {
      Buttons(48, 49, 50);
    }
  } else {
    const int32_t base = (f & 0x400000) ? 11 : (d & 1) ? 1 : (d & 2) ? 2 : 0;
    // The three buttons lie 16 commands apart: base 2 with the second button gives command 18.
    Buttons(base, base + 16, base + 32);
  }
  // Runs after the button proposals, yet a success returns its own move.
  if (Call(ctx, sub_00038AE0, {0}, {.esi = actor}) != 0) return ClearAnd190(ctx, actor);
  if ((Recent(actor) & 0x40) && Phase(actor) == 0) return PoweredMove(ctx, actor);
  return kNoDecision;
}

}  // namespace

GUEST_FUNCTION(0003A930) {
  Result(ctx, SelectAttack(ctx, Arg(ctx, 0)));
}
