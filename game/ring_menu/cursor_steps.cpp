// The ports' cursors: the placement of ports that have just joined, and one
// port's cursor step (move with a sound and re-lay the ring, confirm, switch
// to the alternative entry), which reports whether the port still chooses.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/ring_menu/duplicate_pick.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

// Placement turns a joining port into a playing one: it stores the cursor and toggle in the state
// record and then runs the initial layout, which reads them back. From then on the cursor step
// works from those stored words and picks the pad to read. The order in a step is fixed: hold and
// input delay first, then movement, confirm and the alternative entry. After a change of entry or
// toggle the duplicate check runs again, so the refusal flags in the view match what the cursors
// stand on. Ports that have not finished add one to a shared still-choosing counter.
GUEST_DECLARE(0005EA30);
GUEST_DECLARE(00061E60);
GUEST_DECLARE(000633C0);
GUEST_DECLARE(00064E90);

using namespace ring_menu;

namespace {

constexpr uint32_t kJoining = 2;  // participation word and port state of a port joining
// Entry 5 is shown at entry 17's place in the ring, so the two indices are swapped for each other
// below.
constexpr int32_t kFifthIdentity = 5, kFifthEntry = 5, kSeventeenth = 17;
constexpr uint32_t kFifthEnabled = 0x10;
constexpr uint32_t kConfirmButtons = 0x110, kAlternativeButton = 0x800, kActivity = 0xF000F;
constexpr uint32_t kAlternativeOnFifth = 0x1414;
constexpr uint8_t kFifthPickByte = 18;
constexpr uint32_t kEntry17Item = 68;  // + 76 t: the port's entry-17 item

uint32_t Pad(int32_t port, uint32_t word) {
  // A port outside the pad array reads as no buttons, which also covers a negative driving port.
  if (port < 0 || port >= static_cast<int32_t>(kPorts)) return 0;
  return guest::Read32(match_setup::kPadStates +
                       match_setup::kPadStateSize * static_cast<uint32_t>(port) + word);
}

// The port passed here selects the mode by its participation word; the check itself looks at both
// sides.
void CheckDuplicates(X86Context& ctx, uint32_t state_record, uint32_t view_record, uint32_t t) {
  guest::Call(ctx, sub_0005E730, {t}, {.eax = view_record, .ecx = state_record});
}

int32_t PlacedCursor(uint32_t state_record, uint32_t p) {
  const uint32_t code = guest::Read32(results::kDirect + 4 * p);
  if (static_cast<int32_t>(code) == kFifthIdentity) return kFifthEntry;
  // The whole code is compared, flag bits included. Without a match the cursor falls back to the
  // first visible entry, and to 0 when all the entries searched are hidden.
  for (uint32_t e = 0; e < kLastEntry; ++e)
    if (EntryCode(state_record, static_cast<int32_t>(e)) == code) return static_cast<int32_t>(e);
  for (uint32_t e = 0; e < kLastEntry; ++e)
    if ((EntryCode(state_record, static_cast<int32_t>(e)) & kEntryHidden) == 0)
      return static_cast<int32_t>(e);
  return 0;
}

// The next visible entry in `step`'s direction; after a whole turn without
// one the cursor stays where it was.
int32_t Walk(uint32_t state_record, int32_t cursor, int32_t step) {
  const int32_t count = Int(state_record + state::kEntryCount);
  int32_t at = cursor;
  // The index wraps at both ends: with 18 entries, a step of +1 from 17 gives 18 and becomes 0,
  // and -1 from 0 becomes 17. The bound of one turn ends the walk when everything is hidden.
  for (int32_t turn = 0; turn < count; ++turn) {
    at += step;
    if (at < 0) at = count - 1;
    if (at >= count) at = 0;
    if ((EntryCode(state_record, at) & kEntryHidden) == 0) return at;
  }
  return cursor;
}

struct Masks {
  uint32_t back = 0, forward = 0;
};

// The back and forward masks of a pair share no bits, and side 1 gets the directions mirrored.
// Side 0 is tested first, so a port that owns both sides uses side 0's pair.
Masks MasksOf(uint32_t view_record, uint32_t t) {
  const bool forward_layout = (guest::Read32(view_record + view::kLayout) & layout::kForward) != 0;
  if (Int(view_record + view::kSidePort) == static_cast<int32_t>(t))
    return forward_layout ? Masks{0x50005, 0xA000A} : Masks{0x60006, 0x90009};
  if (Int(view_record + view::kSidePort + 4) == static_cast<int32_t>(t))
    return forward_layout ? Masks{0x90009, 0x60006} : Masks{0xA000A, 0x50005};
  // A port that owns neither side does not move.
  return {};
}

void Move(X86Context& ctx, uint32_t state_record, uint32_t view_record, uint32_t t, int32_t step,
          uint32_t mask) {
  const uint32_t cursor_at = PortWord(state_record, state::kCursor, t);
  int32_t cursor = Int(cursor_at);
  // The walk must start from 17, where entry 5 is displayed; starting from 5 would land on an
  // unrelated neighbour. The entry-17 item also drops its alternative picture here.
  if (cursor == kFifthEntry) {
    cursor = kSeventeenth;
    if (t == 0) SetInt(PortWord(state_record, state::kToggle, 0), 0);
    if (t == 1 && step < 0) SetInt(PortWord(state_record, state::kToggle, 1), 1);
    guest::Write32(
        guest::Read32(view_record + kEntry17Item + view::kSideItems * t) + ui::field::kShapeArg2,
        0);
  }
  match_setup::PostMenuSound(ctx, 0);
  // Stored before the two calls because the duplicate check reads the cursor from the state
  // record.
  SetInt(cursor_at, Walk(state_record, cursor, step));
  guest::Call(ctx, sub_00061E60, {state_record, view_record, t, mask});
  CheckDuplicates(ctx, state_record, view_record, t);
}

// On entry 17 with entry 5 enabled, repeated presses cycle through three choices: toggle 0, toggle
// 1, then entry 5 with toggle 0, and back to 17 with toggle 0. On other entries the press just
// flips the toggle.
void Alternative(X86Context& ctx, uint32_t state_record, uint32_t view_record, uint32_t t) {
  const uint32_t toggle_at = PortWord(state_record, state::kToggle, t);
  const uint32_t cursor_at = PortWord(state_record, state::kCursor, t);
  const uint32_t picks = guest::Read32(PortWord(state_record, state::kPickCount, t));
  // Five pick items a side; past them (a saved limit above five) the items
  // are the other side's, and there is none to show the pick in.
  const uint32_t pick = picks < view::kPickItemsPerSide
                            ? guest::Read32(view_record + view::kPickItems + 4 * (5 * t + picks))
                            : 0;
  const uint32_t entry17 = guest::Read32(view_record + kEntry17Item + view::kSideItems * t);
  if (Int(toggle_at) == 1) {
    SetInt(toggle_at, 0);
    if (Int(cursor_at) == kSeventeenth && (guest::Read8(kEnableBits) & kFifthEnabled) != 0) {
      SetInt(cursor_at, kFifthEntry);
      if (pick != 0) guest::Write8(pick + ui::field::kTexture, kFifthPickByte);
      guest::Write32(entry17 + ui::field::kShapeArg2, kAlternativeOnFifth);
    }
  } else if (Int(cursor_at) == kFifthEntry) {
    SetInt(cursor_at, kSeventeenth);
    SetInt(toggle_at, 0);
    if (pick != 0) guest::Write8(pick + ui::field::kTexture, 0);
    guest::Write32(entry17 + ui::field::kShapeArg2, 0);
  } else {
    SetInt(toggle_at, 1);
  }
  CheckDuplicates(ctx, state_record, view_record, t);
}

int32_t CursorStep(X86Context& ctx, uint32_t state_record, uint32_t view_record, uint32_t t) {
  const uint32_t w_at = PortWord(state_record, state::kParticipation, t);
  uint32_t w = guest::Read32(w_at);
  if (w == 0) return -1;
  // The mark is cleared at the start of each step and set again only at the end, so a step that
  // returns early leaves it clear.
  w &= ~take_part::kPressed;
  guest::Write32(w_at, w);
  const uint32_t choosing = state_record + state::kStillChoosing;
  const auto still = [&] { SetInt(choosing, Int(choosing) + 1); };
  const int32_t d = Int(PortWord(state_record, state::kHold, t));
  // A negative hold still counts the port as choosing, while a positive one skips the step without
  // counting it.
  if (d < 0) {
    still();
    return 0;
  }
  if (d > 0) return 0;
  const bool side0 = Int(view_record + view::kSidePort) == static_cast<int32_t>(t);
  const bool side1 = Int(view_record + view::kSidePort + 4) == static_cast<int32_t>(t);
  for (uint32_t s = 0; s < 2; ++s) {
    // The initial layout sets both delays to 40, so a side spends 40 steps counting down to 0 and
    // reads its pad on the next one.
    const uint32_t delay = view_record + view::kCounters + 8 + 4 * s;  // +356, +360
    if ((s == 0 ? side0 : side1) && Int(delay) != 0) {
      SetInt(delay, Int(delay) - 1);
      still();
      return 0;
    }
  }
  // With either mark set, another port's pad drives this port; cursor, toggle and picks remain
  // those of t.
  const int32_t pad = (w & (take_part::kToOpponent | take_part::kNoPortMark)) != 0
                          ? Int(state_record + state::kDrivingPort)
                          : static_cast<int32_t>(t);
  const uint32_t move0 = view_record + view::kCounters + 16, move1 = move0 + 4;  // +364, +368
  // A running move counter blocks movement alone; confirm and the alternative button are still
  // read below.
  if (side0 && Int(move0) != 0) {
    SetInt(move0, Int(move0) - 1);
  } else if (!side0 && side1 && Int(move1) != 0) {
    SetInt(move1, Int(move1) - 1);
  } else {
    const Masks m = MasksOf(view_record, t);
    const uint32_t directions = Pad(pad, match_setup::pad::kRepeat);
    // Back wins when both directions are reported together.
    if ((directions & m.back) != 0)
      Move(ctx, state_record, view_record, t, -1, m.back);
    else if ((directions & m.forward) != 0)
      Move(ctx, state_record, view_record, t, +1, m.forward);
  }
  const uint32_t flags = guest::Read32(view_record + view::kLayout);
  const bool locked = (side0 && (flags & layout::kLocked0) != 0) ||
                      (!side0 && side1 && (flags & layout::kLocked1) != 0);
  if (!locked && (Pad(pad, match_setup::pad::kPressed) & kConfirmButtons) != 0) {
    const uint32_t taken = guest::Call(
        ctx, sub_0005EA30, {view_record, guest::Read32(PortWord(state_record, state::kToggle, t))},
        {.eax = t, .esi = state_record});
    // A nonzero result ends the step before still(), so a confirmed port is not counted as
    // choosing. On zero the step goes on, and the alternative button can act in the same step.
    if (taken != 0) {
      guest::Call(ctx, sub_00064E90, {state_record, view_record, t});
      CheckDuplicates(ctx, state_record, view_record, t);
      return 1;
    }
    CheckDuplicates(ctx, state_record, view_record, t);
  }
  if ((Pad(pad, match_setup::pad::kPressed) & kAlternativeButton) != 0)
    Alternative(ctx, state_record, view_record, t);
  if ((Pad(pad, match_setup::pad::kHeld) & kActivity) != 0)
    guest::Write32(w_at, guest::Read32(w_at) | take_part::kPressed);
  still();
  return 0;
}

}  // namespace

// Placement: ebx = RingMenuState, [esp+4] = RingMenuView -> eax 0.
GUEST_FUNCTION(00067EB0) {
  const uint32_t state_record = ctx.ebx, view_record = guest::Arg(ctx, 0);
  const int32_t ports = match_setup::PortCount();
  for (int32_t ip = 0; ip < ports && ip < static_cast<int32_t>(kPorts); ++ip) {
    const uint32_t p = static_cast<uint32_t>(ip), record = match_setup::PortRecord(p);
    const uint32_t w_at = PortWord(state_record, state::kParticipation, p);
    // All three conditions must hold. Writing the playing value below makes the second one fail
    // next time, so a port is not placed twice.
    if (!match_setup::Active(record) || guest::Read32(w_at) != kJoining ||
        match_setup::StateOf(record) != static_cast<int16_t>(kJoining))
      continue;
    guest::Write32(w_at, take_part::kPlaying);
    SetInt(PortWord(state_record, state::kHold, p), 0);
    SetInt(PortWord(state_record, state::kCursor, p), PlacedCursor(state_record, p));
    guest::Write32(PortWord(state_record, state::kToggle, p),
                   guest::Read32(results::kToggle + 4 * p));
    // Cursor and toggle must be in place by now: the layout starts the joining side's ring at the
    // stored cursor.
    guest::Call(ctx, sub_000633C0, {state_record, view_record, p});
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Cursor step: eax = RingMenuState, edi = port, [esp+4] = RingMenuView
// -> eax -1 not on the screen, 1 confirmed now, 0 otherwise.
GUEST_FUNCTION(00067F70) {
  // The mask keeps the port within 0 to 3, the range of the per-port words; 5 would be taken as
  // port 1.
  const int32_t r = CursorStep(ctx, ctx.eax, guest::Arg(ctx, 0), ctx.edi & 3);
  ctx.eax = static_cast<uint32_t>(r);
  guest::Return(ctx);
}
