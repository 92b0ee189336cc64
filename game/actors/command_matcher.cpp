// The command input matcher, its resets and printout, and the two routines
// of a fighter's input source: the computer player's control script and the
// raw input word.
#include "game/actors/command_matcher.h"

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/meters.h"
#include "game/pads/pad_words.h"
#include "game/random/lcg_random.h"
#include "game/render_device/locals.h"
#include "game/script/runner.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::actors;

namespace {

// Step kinds, in the order of their bodies.
enum Step { kBind, kWindow, kInput, kEmit, kRestart };
// The order must match Step, because the result of Case is switched on as a Step value.
constexpr uint32_t kStepBodies[] = {0x3F70E, 0x3F870, 0x3F53C, 0x3F7C2, 0x3F6FC};
constexpr guest::JumpTable kSteps{"command steps", 0x3F958, kStepBodies};

// Input selectors: the input word an input step compares.
constexpr uint32_t kSelectorBodies[] = {0x3F5D2, 0x3F5DE, 0x3F5EA, 0x3F602, 0x3F5F6,
                                        0x3F60E, 0x3F62A, 0x3F654, 0x3F672};
// Select switches on the index in this list, so reordering the bodies would change which input
// word a selector reads. The last one, index 8, is handled by its default case.
constexpr guest::JumpTable kSelectors{"input selectors", 0x3F96C, kSelectorBodies};

constexpr uint32_t kPadPorts = pads::kPlayerStates, kPadPortSize = pads::kPortStateSize,
                   kPadButtons = pads::word::kHeld;
constexpr uint32_t kScriptNames = 0x13FCD8;
constexpr uint32_t kQueueFormats[] = {0x141BC8, 0x141BBC, 0x141BB8, 0x141BB0, 0x141BAC, 0x1417F0};

int16_t S16(uint32_t a) {
  return static_cast<int16_t>(guest::Read16(a));
}
void W16(uint32_t a, int32_t v) {
  guest::Write16(a, static_cast<uint16_t>(v));
}

// Window and threshold are left alone: a successful bind step writes both afresh.
void ClearEntries(uint32_t table) {
  for (uint32_t k = 0; k < kMatcherEntries; ++k) {
    const uint32_t e = table + kMatcherEntrySize * k;
    W16(e + kEntryPosition, 0);
    W16(e + kEntryCounter, 0);
    W16(e + kEntryMove, 0);
  }
}

// One matcher pass over an actor. Ends early (false) where a table entry
// names code of no known step: that code then finishes the pass.
class Pass {
 public:
  Pass(X86Context& ctx, uint32_t actor) : ctx_(ctx), actor_(actor) {}

  // Runs every entry of the actor's command list once, then queues at most one command. A false
  // result means other code has taken over the pass, and the caller must then not return on its
  // behalf.
  bool Run() {
    const uint32_t list = guest::Read32(actor_ + kActorCommandList);
    if (list == 0 || (guest::Read32(actor_ + kActorLocks) & 0x40000) != 0) return true;
    // Outside a queued command the queue is emptied on every pass, so a command found now lands in
    // slot 0.
    if (!Following() && (guest::Read32(actor_ + kActorStatus) & 0x40) == 0) {
      W16(actor_ + kActorStrengthTotal, 0);
      W16(actor_ + kActorQueueRead, 0);
      W16(actor_ + kActorQueueWrite, 0);
    }
    c_ = guest::Read16(actor_ + kActorCommand);
    // Both mark bits are rebuilt each pass: 0x1000000 while a queue entry is followed, 0x2000000
    // once an input step gets as far as its comparison.
    uint32_t control = guest::Read32(actor_ + kActorControlFlags) & ~0x3000000u;
    if (Following()) {
      control |= 0x1000000;
      c_ = guest::Read16(actor_ + kActorQueue + 2 * S16(actor_ + kActorQueueFollowed));
    }
    guest::Write32(actor_ + kActorControlFlags, control);
    // The input word is shared by all entries of the pass. An input step with a selector above 9
    // does not reload it and compares whatever the last step left there.
    input_ = c_;
    // Entries of the command list are offsets from this base, not addresses, and an offset of 0
    // ends the list.
    base_ = guest::Read32(guest::Read32(guest::Read32(actor_ + kActorModelLink) + 24) + 92);

    // An emit followed by step word 0 runs its entry again at once; that
    // run still counts against the 64.
    uint32_t e = 0;
    for (uint32_t k = 0; k < kMatcherEntries && guest::Read32(list + 4 * e) != 0; ++k) {
      const int again =
          RunEntry(kActorMatcher + kMatcherEntrySize * e, guest::Read32(list + 4 * e));
      if (again < 0) return false;
      if (again == 0) ++e;
    }

    // Applied after all entries have run. A later emit clears the flag again, so the last emit or
    // restart of the pass decides.
    if (restart_) {
      for (uint32_t k = 0; k < kMatcherEntries; ++k) W16(Entry(k) + kEntryPosition, 0);
    }
    // When several entries emit in one pass, the last one wins and only its command and threshold
    // are queued.
    if (result_ >= 0) {
      if ((guest::Read32(actor_ + kActorStatus) & 0x40) == 0 && !Following()) {
        guest::Write16(actor_ + kActorStrengthTotal, guest::Read16(actor_ + kActorSpark));
      }
      // Command and threshold share one slot index, which wraps to 0 at kQueueLength.
      const int w = S16(actor_ + kActorQueueWrite);
      W16(actor_ + kActorQueue + 2 * w, result_);
      W16(actor_ + kActorQueueThresholds + 2 * w, threshold_);
      W16(actor_ + kActorQueueWrite, (w + 1) % static_cast<int>(kQueueLength));
    }
    return true;
  }

 private:
  // An index of -1, as the reset writes, means that no queue entry is followed.
  bool Following() const { return S16(actor_ + kActorQueueFollowed) >= 0; }
  // Equal indexes are not enough: while status bit 0x40 is set the queue counts as occupied.
  bool QueueEmpty() const {
    return S16(actor_ + kActorQueueRead) == S16(actor_ + kActorQueueWrite) &&
           (guest::Read32(actor_ + kActorStatus) & 0x40) == 0;
  }
  // Tests bit 31 of the move flags through the sign.
  bool MoveOpen() const {
    return static_cast<int32_t>(guest::Read32(actor_ + kActorMoveFlags)) < 0;
  }
  uint32_t Entry(uint32_t k) const { return actor_ + kActorMatcher + kMatcherEntrySize * k; }

  // Runs one entry's program until a step stops it: 1 when it emitted and
  // its next step word is 0, 0 otherwise, -1 when foreign code took over.
  int RunEntry(uint32_t entry_offset, uint32_t program_offset) {
    const uint32_t e = actor_ + entry_offset;
    const uint32_t p = base_ + program_offset;
    // Reads the program relative to the entry's position, counted in 16-bit words. The position is
    // fetched anew on each call, so word(0) names the next step as soon as the position has moved.
    // Reading it at e itself requires kEntryPosition to be 0.
    const auto word = [&](int i) { return guest::Read16(p + 2 * (S16(e) + i)); };
    const auto stop_at_start = [&] { W16(e + kEntryPosition, 0); };
    for (;;) {
      const uint32_t op = word(0);
      // Any step word above 4 parks the entry: its position stays here until a restart or a reset
      // moves it.
      if (op > 4) return 0;
      const int step = kSteps.Case(op);
      if (step == guest::JumpTable::kUnknown) {
        kSteps.Jump(ctx_, op);
        return -1;
      }
      switch (step) {
        case kBind: {
          if (!MoveOpen()) return stop_at_start(), 0;
          // With 0x4000 set, the low 12 bits count the commands that follow; otherwise this word
          // is itself the one command. 0x4003 checks words 2 to 4 and moves on by 5 words, while
          // 0x0123 checks only itself and moves on by 2.
          const uint16_t w = word(1);
          const int n = (w & 0x4000) != 0 ? (w & 0xFFF) : 0;
          const int first = n != 0 ? 2 : 1, count = (w & 0x4000) != 0 ? n : 1;
          for (int i = 0; i < count; ++i) {
            const uint16_t x = word(first + i);
            // Flag 0x1000 limits the command to an empty queue. The word is stored with its flags,
            // so that the input step can repeat both tests.
            if ((x & 0xFFF) != c_ || ((x & 0x1000) != 0 && !QueueEmpty())) continue;
            W16(e + kEntryMove, x);
            W16(e + kEntryWindow, -1);
            W16(e + kEntryThreshold, 0);
            W16(e + kEntryCounter, 0);
            W16(e + kEntryPosition, S16(e) + 2 + n);
            return 0;
          }
          return stop_at_start(), 0;
        }
        case kWindow:
          // Kept as the byte times 256 in a signed word: 10 becomes 2560, while 0x80 and above
          // read back as negative, which the input step takes as no limit.
          W16(e + kEntryWindow, (word(1) & 0xFF) * 256);
          W16(e + kEntryThreshold, (word(2) & 0xFF) * 256);
          W16(e + kEntryPosition, S16(e) + 3);
          W16(e + kEntryCounter, 0);
          return 0;
        case kInput: {
          if (!MoveOpen()) return stop_at_start(), 0;
          const uint16_t bound = guest::Read16(e + kEntryMove);
          if ((bound & 0xFFF) != c_) return stop_at_start(), 0;
          if ((bound & 0x1000) != 0 && !QueueEmpty()) return stop_at_start(), 0;
          const int16_t window = S16(e + kEntryWindow);
          // Beyond the window the entry waits without losing its position or count, unlike the
          // tests above, which send it back to the start. Following a queue entry lifts the limit.
          if (window >= 0 && !Following() &&
              static_cast<int32_t>(guest::Read32(actor_ + kActorIdle)) > window) {
            return 0;
          }
          guest::Write32(actor_ + kActorControlFlags,
                         guest::Read32(actor_ + kActorControlFlags) | 0x2000000);
          const uint32_t selector = word(2);
          bool may_match = true;
          if (selector <= 9) {
            const int s = kSelectors.Case(selector);
            if (s == guest::JumpTable::kUnknown) {
              kSelectors.Jump(ctx_, selector);
              return -1;
            }
            may_match = Select(s);
          }
          // Bit 0x40 is removed after the selector has loaded the word, since loading it later
          // would bring the bit back.
          if (guest::Read8(actor_ + kActorState) <= 15 &&
              guest::Call(ctx_, sub_0004EDA0, {actor_}) == 0) {
            input_ &= ~0x40u;
          }
          // Word 3 is the mask and word 4 the exact result: mask 0x20F with value 0x208 needs bit
          // 0x200 and direction 8 with no other direction.
          if (!may_match || (input_ & word(3)) != word(4)) return 0;
          // A pass without a match keeps the count, so matching passes need not be consecutive.
          // With word 1 at 3, the third match moves on; 0 and 1 both pass on the first.
          const int counter = S16(e + kEntryCounter) + 1;
          W16(e + kEntryCounter, counter);
          if (counter < static_cast<int16_t>(word(1))) return 0;
          W16(e + kEntryPosition, S16(e) + 5);
          W16(e + kEntryCounter, 0);
          // The next step runs in the same pass, so one input word can satisfy several input steps
          // in a row.
          continue;
        }
        case kEmit: {
          // Cleared before the duplicate check, so an emit that is then dropped still cancels an
          // earlier restart.
          restart_ = false;
          const uint16_t x = word(1);
          // With 0x2000 set, a command already in the slots below the write index is not queued
          // again, and the entry goes back to its start.
          if ((x & 0x2000) != 0) {
            const int w = S16(actor_ + kActorQueueWrite);
            for (int i = 0; i < w; ++i) {
              if (guest::Read16(actor_ + kActorQueue + 2 * i) == (x & 0xFFF)) {
                return stop_at_start(), 0;
              }
            }
          }
          result_ = x & 0xFFF;
          threshold_ = S16(e + kEntryThreshold);
          // The entry is now bound to the emitted command, so a following input step goes on only
          // if that command is the current one by then.
          W16(e + kEntryMove, result_);
          W16(e + kEntryWindow, -1);
          W16(e + kEntryThreshold, 0);
          W16(e + kEntryCounter, 0);
          W16(e + kEntryPosition, S16(e) + 2);
          return word(0) == 0 ? 1 : 0;
        }
        default:  // restart
          restart_ = true;
          return stop_at_start(), 0;
      }
    }
  }

  // The input word of a selector; false when the step cannot match now.
  bool Select(int s) {
    const auto w = [&](uint32_t f) { return static_cast<uint32_t>(guest::Read16(actor_ + f)); };
    const uint32_t held = guest::Read8(actor_ + kActorInput);
    switch (s) {
      case 0:
        input_ = w(kActorInput);
        break;
      case 1:
        input_ = w(kActorPress);
        break;
      case 2:
        input_ = w(kActorRecentPress);
        break;
      case 3:
        input_ = w(kActorDoubleTap);
        break;
      case 4:
        input_ = w(kActorLongHold);
        break;
      case 5:
        input_ = (w(kActorPress) & 0x270) | (held & 0xF);
        break;
      case 6:
        input_ = (w(kActorPress) & 0x270) | (held & 0xF);
        // The word is loaded even when this returns false; the step then waits, whatever its mask
        // and value are.
        return (w(kActorPress) & 0x200) != 0;
      case 7:
        input_ = (w(kActorRecentPress) & 0x270) | (held & 0xF);
        break;
      default:
        // Here bit 0x40 comes from the held byte rather than from the press word.
        input_ = (w(kActorPress) & 0x230) | (held & 0x4F);
        break;
    }
    return true;
  }

  X86Context& ctx_;
  uint32_t actor_;
  uint32_t c_ = 0, input_ = 0, base_ = 0;
  // Commands are at most 0xFFF, so -1 can stand for nothing emitted.
  int32_t result_ = -1, threshold_ = 0;
  bool restart_ = false;
};

}  // namespace

// Returns to the caller only when the pass finished here; after a jump into other code, that code
// does the returning.
GUEST_FUNCTION(0003F450) {
  if (Pass(ctx, guest::Arg(ctx, 0)).Run()) guest::Return(ctx);
}

// (actor): an empty queue and every command back at its start.
GUEST_FUNCTION(0003F340) {
  const uint32_t actor = guest::Arg(ctx, 0);
  W16(actor + kActorQueueRead, 0);
  W16(actor + kActorQueueWrite, 0);
  W16(actor + kActorQueueFollowed, -1);
  ClearEntries(actor + kActorMatcher);
  guest::Return(ctx);
}

// Takes the address of the matcher table itself, not of the actor.
GUEST_FUNCTION(0003F310) {
  ClearEntries(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// Only the list changes; the entries keep their positions, which then apply to the programs of the
// new list.
GUEST_FUNCTION(0003F390) {
  guest::Write32(guest::Arg(ctx, 0) + kActorCommandList, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// (actor): the queue's indexes, and while a queued command runs its entries.
GUEST_FUNCTION(0003F3A0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const auto s16 = [&](uint32_t f) { return static_cast<uint32_t>(S16(actor + f)); };
  guest::Call(ctx, sub_00075ED0,
              {kQueueFormats[0], s16(kActorQueueRead) + 1, s16(kActorQueueWrite) + 1,
               s16(kActorStrengthTotal)});
  guest::Call(ctx, sub_00075ED0, {kQueueFormats[1], s16(kActorQueueFollowed)});
  if ((guest::Read32(actor + kActorStatus) & 0x40) != 0) {
    guest::Call(ctx, sub_00075ED0, {kQueueFormats[2]});
    const int w = S16(actor + kActorQueueWrite);
    for (int i = 0; i < w; ++i) {
      guest::Call(ctx, sub_00075ED0,
                  {kQueueFormats[3], static_cast<uint32_t>(S16(actor + kActorQueue + 2 * i))});
    }
    guest::Call(ctx, sub_00075ED0, {kQueueFormats[4]});
  }
  guest::Call(ctx, sub_00075ED0, {kQueueFormats[5]});
  guest::Return(ctx);
}

// (actor) -> the control record of a computer-driven actor: starts the
// character's control script and hands it the actor.
GUEST_FUNCTION(0003F9A0) {
  const uint32_t actor = guest::Arg(ctx, 0);
  ctx.eax = 0;
  // A nonzero word at actor + 12 yields 0, and no script is started.
  if (guest::Read32(actor + 12) != 0) return guest::Return(ctx);
  // With flag 0x4 set no script is started and the control record already stored is returned.
  if ((guest::Read8(actor + kActorFlags) & 0x4) == 0) {
    guest::Write32(actor + kActorControl, 0);
    uint32_t task;
    {
      // The name is needed only for these two calls, so its buffer lives only as long as this
      // block.
      game::render_device::Locals name(ctx, 256);
      guest::Call(ctx, sub_0004FCD0,
                  {name.at(), 1, guest::Read32(actor + kActorCharacter), 0, 10, kScriptNames});
      task = guest::Call(ctx, sub_000DC4C0, {name.at(), 11, 0});
    }
    // If no task starts, the control field stays 0, and 0003FA30 then reads the pad instead.
    if (task == 0) return guest::Return(ctx);
    // The task's data links both ways: it receives the actor at +104 and supplies the control
    // record at +80.
    const uint32_t p = guest::Read32(task + 24);
    guest::Write32(p + 104, actor);
    const uint32_t control = guest::Read32(p + 80);
    guest::Write32(actor + kActorControl, control);
    guest::Write32(control + 16, guest::Call(ctx, sub_0001D8D0) >> 8);
  }
  if (guest::Read32(actor + kActorNoVibration) != 0) {
    guest::Write8(actor + kActorFlags, guest::Read8(actor + kActorFlags) | 0x2);
  }
  ctx.eax = guest::Read32(actor + kActorControl);
  guest::Return(ctx);
}

// (actor) -> the pad's buttons, or the control record's input word.
GUEST_FUNCTION(0003FA30) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t control = guest::Read32(actor + kActorControl);
  if (control == 0) {
    ctx.eax = guest::Read32(kPadPorts + kPadPortSize * guest::Read32(actor + kActorInputPort) +
                            kPadButtons);
  } else if (guest::Read32(actor + kActorNoVibration) != 0 &&
             (guest::Read8(actor + kActorFlags + 2) & 0x20) != 0) {
    ctx.eax = 0;
  } else {
    ctx.eax = guest::Read32(control + 20);
  }
  guest::Return(ctx);
}
