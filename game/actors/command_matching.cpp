// The matcher: each frame every command of the table advances its progress
// against the input words, and a command whose last step is reached offers
// itself to its result slot.
#include <atomic>
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/button_input.h"
#include "game/actors/command_matching.h"
#include "game/actors/meters.h"
#include "game/maths/guest_floats.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace {

using namespace game::actors;
using guest::Arg;
using guest::Read16;
using guest::Read32;
using guest::Write16;
using guest::Write32;
using maths::Fld;

constexpr uint32_t kMatchingOff = 0x8000;  // +288
constexpr uint32_t kOptionalEnable = 0x9C0EA4;

// Command flags.
constexpr uint32_t kNeedsGauge = 0x40, kSpecial = 0x80, kSpecialAlt = 0x100, kReaction = 0x10000,
                   kReactionNoGuard = 0x20000, kReactionLow = 0x40000, kNotPhase0 = 0x80000,
                   kOptional = 0x100000;
constexpr uint32_t kStandingTarget = 0x1000, kCrouchingTarget = 0x2000, kTargetState = 0x200000,
                   kTargetDown = 0x200, kTargetOther = 0x400;
constexpr uint32_t kAltSpecials = 0x800;   // +288: the actor takes the 0x100 kind
constexpr uint32_t kCrouching = 0x400000;  // the opponent's +292

constexpr uint32_t kValueScale = 0x1419DC, kHalfScale = 0x13FD00, kReactionScale = 0x144794;

// The input kinds' case bodies, by their order in the matcher's code.
constexpr guest::JumpTable kKindCases =
    guest::JumpTable::Ranked("command input kinds", 0x69E78, 10, 0x69A00, 0x69E78);
// Advance checks a kind against this bound before it asks the jump table, so the table is only
// queried with ranks 0 to 9.
constexpr uint32_t kKinds = 10;
constexpr int kEndOfSequence = 9;

std::atomic<uint32_t> s_no_steps_logged{0};

int16_t S16(uint32_t address) {
  return static_cast<int16_t>(Read16(address));
}

// One Matcher serves one actor for one pass over its command table. The gauge answer is cached in
// it, so all commands of a pass see the same answer; a Matcher kept for longer would go on using a
// stale one.
struct Matcher {
  X86Context& ctx;
  uint32_t actor;
  bool phase0;
  int gauge = -1;  // asked once, when first needed

  bool GaugeFull() {
    // The value -1 means not asked yet. The first caller pays for the guest call, and a pass that
    // never needs the gauge makes none.
    if (gauge < 0) gauge = guest::Call(ctx, sub_0004EDA0, {actor}) != 0;
    return gauge != 0;
  }

  // The value a step of `kind` tests; false for the end of the sequence.
  // `forced_miss` marks the kind that matches only with the guard pressed.
  bool Value(int kind_case, uint32_t& value, bool& forced_miss) {
    const uint32_t held = Read16(actor + kHeld), pressed = Read16(actor + kPressed),
                   recent = Read16(actor + kRecent);
    forced_miss = false;
    switch (kind_case) {
      case 0:
        value = held;
        break;
      case 1:
        value = pressed;
        break;
      case 2:
        value = recent;
        break;
      case 3:
        value = Read16(actor + kLongHold);
        break;
      case 4:
        value = Read16(actor + kDouble);
        break;
      case 5:
        // The low four bits come from the held word and the 0x270 bits from the pressed word, so a
        // step can ask for an input that is being kept down together with one that is new this
        // frame.
        value = (held & 0xF) | (pressed & 0x270);
        break;
      case 6:
        value = (held & 0xF) | (pressed & 0x270);
        // Without bit 0x200 in the pressed word the step misses whatever its mask says, even with
        // a mask and expected value of 0, which would otherwise match any input.
        forced_miss = (pressed & 0x200) == 0;
        break;
      case 7:
        value = (recent & 0x270) | (held & 0xF);
        break;
      case 8:
        // Bit 0x40 is taken from the held word here, unlike in the two cases with 0x270, where it
        // has to be newly pressed.
        value = (held & 0x4F) | (pressed & 0x230);
        break;
      default:
        return false;
    }
    return true;
  }

  // kForeignCase is for a jump table entry that resolves to no known case body; the pass then
  // hands the raw kind to the table itself.
  enum class Outcome { kWorking, kCompleted, kForeignCase };

  // Advances one command's progress by this frame's input.
  Outcome Advance(uint32_t command, uint32_t steps, uint32_t progress, uint32_t& foreign_kind) {
    const int16_t limit = S16(command + 8);
    // The loop goes round again only when a step has just been finished, so one frame's input can
    // finish several steps in a row. A miss, an unfinished hold or the end marker leaves it.
    for (;;) {
      const int16_t state = S16(progress);
      // States 0 and 1 both read the first step; state 3 reads the third, at steps + 20. State 0
      // differs only in that nothing has matched yet.
      const uint32_t step = steps + kStepBytes * (state > 1 ? state - 1 : 0);
      const uint32_t kind = Read16(step + 4);
      uint32_t value = 0;
      bool matched = false;
      // A kind past the table selects no case: such a step never matches.
      if (kind < kKinds) {
        const int c = kKindCases.Case(kind);
        if (c == guest::JumpTable::kUnknown) {
          foreign_kind = kind;
          return Outcome::kForeignCase;
        }
        bool forced_miss;
        if (c == kEndOfSequence || !Value(c, value, forced_miss)) {
          // Only the state goes back to idle. The three counters may keep old values, because the
          // next first match clears them.
          Write16(progress, 0);
          return Outcome::kCompleted;
        }
        // In phase 0 bit 0x40 is hidden from the step unless the gauge is full. A step that
        // expects the bit then cannot match, while one that expects it clear can.
        if (phase0 && !GaugeFull()) value &= ~uint32_t{0x40};
        // The mask picks the bits that matter and the rest are ignored: value 0x241 with mask 0x4F
        // gives 0x41, which matches an expected value of 0x41.
        matched = !forced_miss && (value & Read16(step + 6)) == Read16(step + 8);
      }
      if (matched) {
        int16_t s = state;
        // The first match of an idle command starts its clock, so hold, miss and elapsed must all
        // begin at 0 here.
        if (s == 0) {
          s = 1;
          Write16(progress + 2, 0);
          Write16(progress + 4, 0);
          Write16(progress + 6, 0);
        }
        // A miss does not clear the hold count, so the matching frames need not be consecutive.
        // With hold count 3 and miss tolerance 2, the frames match, miss, match, match finish the
        // step.
        const int16_t hold = static_cast<int16_t>(S16(progress + 2) + 1);
        Write16(progress, s);
        Write16(progress + 2, hold);
        if (hold >= S16(step)) {
          // Hold and miss start afresh for the next step, but elapsed runs on, since the time
          // limit covers the whole command. Elapsed grows at most once per frame, however many
          // steps that frame finishes.
          Write16(progress, s + 1);
          Write16(progress + 2, 0);
          Write16(progress + 4, 0);
          continue;
        }
        const int16_t elapsed = static_cast<int16_t>(S16(progress + 6) + 1);
        Write16(progress + 6, elapsed);
        // With a limit of 1 the command falls back to idle in its first frame unless that same
        // frame reaches the end marker.
        if (elapsed >= limit) Write16(progress, 0);
        return Outcome::kWorking;
      }
      // An idle command has nothing to lose by a miss. For a running one the frame that finished
      // the previous step already counts: if the same input does not fit the next step, its miss
      // count is 1 at once, so a tolerance of 1 demands a match in that very frame.
      if (state != 0) {
        const int16_t miss = static_cast<int16_t>(S16(progress + 4) + 1);
        Write16(progress + 4, miss);
        if (miss >= S16(step + 2)) Write16(progress, 0);
        const int16_t elapsed = static_cast<int16_t>(S16(progress + 6) + 1);
        Write16(progress + 6, elapsed);
        if (elapsed >= limit) Write16(progress, 0);
      }
      return Outcome::kWorking;
    }
  }

  bool OpponentFits(uint32_t flags) {
    // Both target bits or neither mean that any stance will do, and the kTargetState conditions
    // are then not looked at either.
    if ((flags & (kStandingTarget | kCrouchingTarget)) == (kStandingTarget | kCrouchingTarget) ||
        (flags & (kStandingTarget | kCrouchingTarget)) == 0) {
      return true;
    }
    const uint32_t opponent = Read32(actor + kActorOpponent);
    const bool crouching = (Read32(opponent + kActorStatus) & kCrouching) != 0;
    if ((flags & kStandingTarget) ? crouching : !crouching) return false;
    if (flags & kTargetState) {
      const uint32_t state = Read32(opponent + kActorMoveFlags);
      // With both kTargetDown and kTargetOther set, the opponent has to meet both conditions.
      if ((flags & kTargetDown) && (state & 1) == 0) return false;
      if ((flags & kTargetOther) && (state & 0x30) == 0) return false;
    }
    return true;
  }

  bool ReactionFits(uint32_t flags) {
    const uint32_t f = Read32(actor + kActorMoveFlags);
    if ((f & 0x1000) == 0) return false;
    // kReactionNoGuard is tested first, so it decides alone when kReactionLow is set as well.
    if (flags & kReactionNoGuard) return (f & 0x2800) == 0;
    if (flags & kReactionLow) return (f & 0x2000) && (f & 0x80000000u) == 0 && (f & 0x10) == 0;
    return (f & 0x800) != 0;
  }

  void OfferSpecial(uint32_t command, uint32_t n, uint32_t flags) {
    // The index is the priority. The table is walked upwards, so a later command replaces an
    // earlier one in the same pass, and a pending index of 5 turns away 0 to 5 in later frames. An
    // empty slot holds -1, which lets index 0 in. kSpecialKeep protects the pending entry from any
    // offer.
    if ((Read32(actor + kSpecialFlags) & kSpecialKeep) ||
        S16(actor + kSpecialIndex) >= static_cast<int32_t>(n)) {
      return;
    }
    Write32(actor + kSpecialFlags, flags);
    Write16(actor + kSpecialId, Read16(command + 4));
    Write16(actor + kSpecialLife, Read16(command + 6));
    maths::Fstp(actor + kSpecialValue, Fld(ctx, command + 12) * Fld(ctx, kValueScale));
    Write16(actor + kSpecialIndex, static_cast<uint16_t>(n));
  }

  void OfferReaction(uint32_t command, uint32_t flags) {
    const int16_t id = S16(command + 4);
    // The signed id is the priority here, and an equal id does not renew the lifetime. The cleared
    // slot holds -1, so id 0 is accepted.
    if (S16(actor + kReactionId) >= id) return;
    Write32(actor + kReactionFlags, flags);
    Write16(actor + kReactionId, static_cast<uint16_t>(id));
    Write16(actor + kReactionLife, Read16(command + 6));
    maths::Real v = -(Fld(ctx, command + 12) * Fld(ctx, kValueScale));
    const uint32_t f284 = Read32(actor + kActorProtection);
    // Bit 0x20 wins when both bits are set; the two scales are never combined.
    if (f284 & 0x20) {
      v = v * Fld(ctx, kHalfScale);
    } else if (f284 & 0x40) {
      v = v * Fld(ctx, kReactionScale);
    }
    maths::Fstp(actor + kReactionValue, v);
  }

  void OfferGeneral(uint32_t command, uint32_t flags) {
    const int16_t id = S16(command + 4);
    // This slot is cleared to id 0, not -1, so after a reset only ids from 1 upwards get in.
    if (S16(actor + kGeneralId) >= id) return;
    Write32(actor + kGeneralFlags, flags);
    Write16(actor + kGeneralId, static_cast<uint16_t>(id));
    Write16(actor + kGeneralLife, Read16(command + 6));
  }

  void Complete(uint32_t command, uint32_t n, uint32_t flags) {
    if (phase0) {
      if (flags & kNotPhase0) return;
      // In phase 0 a command with kNeedsGauge is dropped outright if it is also kSpecial, whatever
      // the gauge says; the others need the gauge full.
      if ((flags & kNeedsGauge) && ((flags & kSpecial) || !GaugeFull())) return;
    }
    // Bit 0x800 chooses between the two special kinds: kSpecial commands count only while it is
    // clear, kSpecialAlt ones only while it is set, and these skip the opponent test.
    const bool alt = (Read32(actor + kActorMoveFlags) & kAltSpecials) != 0;
    if (flags & kSpecial) {
      if (OpponentFits(flags) && !alt) OfferSpecial(command, n, flags);
    } else if (flags & kSpecialAlt) {
      if (alt) OfferSpecial(command, n, flags);
    } else if (flags & kReaction) {
      if (ReactionFits(flags)) OfferReaction(command, flags);
    } else {
      OfferGeneral(command, flags);
    }
  }
};

}  // namespace

GUEST_FUNCTION(00069A00) {
  const uint32_t actor = Arg(ctx, 0);
  const uint32_t table = Read32(actor + kCommandTable);
  // The opponent must exist because OpponentFits reads through its pointer. Leaving here keeps all
  // progress as it was, frozen rather than reset.
  if (table == 0 || Read32(actor + kActorOpponent) == 0 ||
      (Read32(actor + kActorMoveFlags) & kMatchingOff)) {
    guest::Return(ctx);
    return;
  }
  const uint32_t data = Read32(Read32(Read32(actor + kActorModelLink) + 24) + 92);
  Matcher m{ctx, actor, guest::Read8(actor + kActorState) <= 15};
  for (uint32_t n = 0; n < kMaxCommands; ++n) {
    const uint32_t command = table + kCommandBytes * n;
    const uint32_t flags = Read32(command);
    if (flags == 0) break;
    // A skipped command still uses up its index, so every command stays paired with its own
    // progress entry.
    if ((flags & kOptional) && Read32(kOptionalEnable) == 0) continue;
    const uint32_t offset = Read32(command + 16);
    // A step offset of 0 would read the steps from guest address 0.
    if (offset == 0) {
      if (logx::FirstFew(s_no_steps_logged, 1)) {
        logx::Write(logx::kError, "actors: command %u of table %08X has no steps; it is skipped", n,
                    table);
      }
      continue;
    }
    uint32_t kind = 0;
    switch (
        m.Advance(command, data + offset, actor + kProgressEntries + kProgressBytes * n, kind)) {
      case Matcher::Outcome::kWorking:
        break;
      case Matcher::Outcome::kCompleted:
        m.Complete(command, n, flags);
        break;
      case Matcher::Outcome::kForeignCase:
        // The jump takes over from here, so this path makes no guest::Return of its own and the
        // remaining commands are not visited by this loop.
        kKindCases.Jump(ctx, kind);
        return;
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00069960) {
  // Only the pointer changes. Progress entries are matched to commands by index, so what they hold
  // carries over to the new table until one of the resets clears them.
  Write32(Arg(ctx, 0) + kCommandTable, Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00069890) {
  // The argument is the address of the progress entries themselves, not the actor; 8 * 48 = 384
  // bytes are cleared.
  guest::Fill(Arg(ctx, 0), 0, kProgressBytes * kMaxCommands);
  guest::Return(ctx);
}

GUEST_FUNCTION(000698C0) {
  const uint32_t actor = Arg(ctx, 0);
  Write32(actor + kGeneralFlags, 0);
  Write16(actor + kGeneralId, 0);
  Write16(actor + kGeneralLife, 0);
  guest::Fill(actor + kProgressEntries, 0, kProgressBytes * kMaxCommands);
  guest::Return(ctx);
}

GUEST_FUNCTION(00069900) {
  const uint32_t actor = Arg(ctx, 0);
  Write32(actor + kSpecialFlags, 0);
  // Id and index become -1 so that index 0 can be offered again and the contact test sees no move.
  // The value stays as it was.
  Write16(actor + kSpecialId, 0xFFFF);
  Write16(actor + kSpecialLife, 0);
  Write16(actor + kSpecialIndex, 0xFFFF);
  guest::Return(ctx);
}

GUEST_FUNCTION(00069930) {
  const uint32_t actor = Arg(ctx, 0);
  Write32(actor + kReactionFlags, 0);
  Write16(actor + kReactionId, 0xFFFF);
  Write16(actor + kReactionLife, 0);
  Write32(actor + kReactionValue, 0);
  guest::Return(ctx);
}
