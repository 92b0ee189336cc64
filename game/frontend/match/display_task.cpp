// The two-combatant match display task: created by the script at priority 9
// with a zeroed MatchHudRecord, it runs the meters once a frame. Kind 0 runs
// what the match record's selecting word asks for; kind 1 runs everything
// and clears the histories and combo figures on its reset button.
#include "game/actors/meters.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/slot_data/slot_data.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace frontend::match {

// Follows the pointer stored at kMatchRecord without a check, so a match record must be set. The
// gauge meters use this word too.
uint32_t Selector() {
  return guest::Read32(guest::Read32(match_setup::kMatchRecord) + 8);
}

namespace {

// The deleted value lies above the last state, so a handler called with it runs no body.
constexpr uint32_t kLastState = 241, kEnding = 240, kEnded = 241, kDeleted = 0xFFFFFFFF;
constexpr uint32_t kResetButton = 0x100000;
constexpr uint32_t kResetDrain = 200;

// A body's position here is the case number in the handler's switch. The byte table turns a state
// into an entry of the jump table, which in turn names the body.
constexpr uint32_t kKind0Bodies[] = {0x4956A, 0x49575, 0x495D3, 0x495DE, 0x495ED};
constexpr guest::JumpTable kKind0States{"match display states", 0x495F4, kKind0Bodies};
constexpr uint32_t kKind0Bytes = 0x49608;
constexpr uint32_t kKind1Bodies[] = {0x49742, 0x4974C, 0x49769, 0x49865, 0x4986F, 0x4987E};
constexpr guest::JumpTable kKind1States{"match display states", 0x49884, kKind1Bodies};
constexpr uint32_t kKind1Bytes = 0x4989C;

bool Paused() {
  return guest::Read16(kPauseWord) != 0;
}

uint32_t SlotDataWord(X86Context& ctx) {
  return guest::Call(ctx, sub_0005C420, {0xFFFFFFFFu});
}

// The bars take the record in ebp, which the call registers cannot name.
void Meters(X86Context& ctx, uint32_t record, bool bars, bool gauges, bool counters) {
  if (bars) {
    // The caller's ebp has to survive the call, so it is put back afterwards.
    const uint32_t saved = ctx.ebp;
    ctx.ebp = record;
    guest::Call(ctx, sub_00047F50, {}, {.esi = record});
    ctx.ebp = saved;
  }
  if (gauges) guest::Call(ctx, sub_00048330, {}, {.esi = record});
  if (counters) guest::Call(ctx, sub_000489B0, {}, {.esi = record});
}

// Words 1 to 5 show the bars, with the gauges added while the slot data word is 0; words 4 and 5
// add the counters under the same condition. So word 2 with slot data 0 gives bars and gauges, and
// word 4 gives all three.
void Kind0Frame(X86Context& ctx, uint32_t record) {
  if (Paused()) return;
  const uint32_t v = Selector();
  if (v >= 1 && v <= 5) {
    Meters(ctx, record, true, SlotDataWord(ctx) == 0, false);
  }
  if (v == 4 || v == 5) {
    if (SlotDataWord(ctx) != 0) {
      // Clearing the shown bits lets the counters notice, when they run again, that their elements
      // need to be made visible.
      guest::Write32(record + kFlags,
                     guest::Read32(record + kFlags) & ~(kComboShownA | kComboShownB));
    } else {
      Meters(ctx, record, false, false, true);
    }
  }
}

void Reset(X86Context& ctx, uint32_t record) {
  // The word holds the gauges' look flags as well as the counters' shown bits, so both meters
  // forget what they had on.
  guest::Write32(record + kFlags, 0);
  guest::Fill(record + kPadEntries, 0, 4 * kHistoryEntries);
  guest::Fill(record + kCommandEntries, 0, 4 * kHistoryEntries);
  for (uint32_t f : {kPadCount, kPadQuiet, kPadLastSet, kCommandCount, kCommandQuiet})
    guest::Write32(record + f, 0);
  // Only the figure words are zeroed, because the same block also holds the elements and tracks
  // the counters need.
  guest::Fill(record + kComboA + combo::kFiguresFirst, 0, 4 * combo::kFigureWords);
  guest::Fill(record + kComboB + combo::kFiguresFirst, 0, 4 * combo::kFigureWords);
  guest::Call(ctx, sub_0004EF50, {guest::Read32(record + kActorA), kResetDrain});
  guest::Call(ctx, sub_0004EF50, {guest::Read32(record + kActorB), kResetDrain});
}

void Kind1Frame(X86Context& ctx, uint32_t record) {
  if (Paused()) return;
  // The reset comes before the meters, so they already work from the cleared record in this frame.
  // While paused, the button is not looked at.
  if (guest::Read32(kPadPressed) & kResetButton) Reset(ctx, record);
  Meters(ctx, record, true, true, true);
}

// The handlers answer 1 to an end request and ignore other messages; a frame
// runs the state's body, an unknown table entry in place of the rest.
template <typename Body>
void Handle(X86Context& ctx, uint32_t bytes, const guest::JumpTable& states, Body body) {
  // Message 0 is the frame call. A state written by a body takes effect on the next frame, since
  // one call runs one body.
  const uint32_t record = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message != 0) {
    // Only bit 0 is tested, so message 3 counts as an end request too. It just sets the state; the
    // winding down is left to later frames.
    if (message & 1) {
      guest::Write32(record + kState, kEnding);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(record + kState);
  // Also keeps the lookup within the byte table, which is indexed by states 0 to 241.
  if (state <= kLastState) {
    const uint32_t entry = guest::ByteTableEntry(bytes, state);
    // The early return leaves the result and the return to the guest code that takes over.
    if (states.Case(entry) == guest::JumpTable::kUnknown) return states.Jump(ctx, entry);
    body(states.Case(entry), record);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

void Delete(X86Context& ctx, uint32_t record) {
  // The state is written before the call, and the record is not touched after it.
  guest::Write32(record + kState, kDeleted);
  guest::Call(ctx, sub_0007C010, {record});
}

}  // namespace
}  // namespace frontend::match

using namespace frontend::match;

// Returns the new record, or 0 for a kind above 1 or a failed creation. The second argument
// selects which of two creation routines is used.
GUEST_FUNCTION(00049CB0) {
  const uint32_t kind = guest::Arg(ctx, 0), at_head = guest::Arg(ctx, 1);
  uint32_t record = 0;
  if (kind <= 1) {
    // These are the guest addresses of the two handlers defined below.
    const uint32_t handler = kind == 0 ? 0x49520 : 0x49700;
    record =
        guest::Call(ctx, at_head ? sub_0007BCE0 : sub_0007BD30, {kPriority, handler, kRecordSize});
    if (record != 0) {
      // Zeroing also puts the task in state 0. Only the actors are filled in here; the elements
      // and tracks the meters read must be stored by the creator.
      guest::Fill(record, 0, kRecordSize);
      guest::Write32(record + kActorA, guest::Read32(match_setup::kActorTable));
      guest::Write32(record + kActorB, guest::Read32(match_setup::kActorTable + 4));
    }
  }
  ctx.eax = record;
  guest::Return(ctx);
}

// Body 0 moves on to state 1, body 1 draws a frame, body 2 marks the task ended and body 3 deletes
// it.
GUEST_FUNCTION(00049520) {
  Handle(ctx, kKind0Bytes, kKind0States, [&](int body, uint32_t record) {
    switch (body) {
      case 0:
        guest::Write32(record + kState, 1);
        break;
      case 1:
        Kind0Frame(ctx, record);
        break;
      case 2:
        guest::Write32(record + kState, kEnded);
        break;
      case 3:
        Delete(ctx, record);
        break;
      default:
        break;
    }
  });
}

GUEST_FUNCTION(00049700) {
  Handle(ctx, kKind1Bytes, kKind1States, [&](int body, uint32_t record) {
    switch (body) {
      case 0:
        guest::Write32(record + kState, 1);
        break;
      case 1: {
        const uint32_t actor = guest::Read32(match_setup::kActorTable);
        // The port is bit 1 of the first actor's first word: a word of 2 gives port 1, a word of 1
        // gives port 0.
        guest::Write32(record + kHistoryPort, (guest::Read32(actor) >> 1) & 1);
        guest::Write32(record + kState, 2);
        break;
      }
      case 2:
        Kind1Frame(ctx, record);
        break;
      case 3:
        guest::Write32(record + kState, kEnded);
        break;
      case 4:
        Delete(ctx, record);
        break;
      default:
        break;
    }
  });
}
