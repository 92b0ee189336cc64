// The steps the ring menu's drivers call while the ports choose: the cancel
// test, the per-mode query, the resolution of undecided hold words, the
// confirmation of a port's pick and the acceptance of the current page.
#include <algorithm>

#include "game/actors/actor_messages.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/random/lcg_random.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace ring_menu;

namespace {

constexpr int32_t kMysteryMode = 2;
constexpr uint32_t kFifthEnabled = 0x10;
constexpr int16_t kRandomPicksToFifth = 16;
constexpr int32_t kFifthEntry = 5;
// Marks a directly chosen page in kAcceptedPage until AcceptPage knows its identity. Identities
// are masked to eight bits, so none of them can equal this value.
constexpr uint32_t kNoRandomPage = 0xFFFFFFFF;

// A random index over a list of n: never the first or the last.
int32_t RandomIndex(X86Context& ctx, int32_t n) {
  // The low 16 bits of the draw are taken as a fraction of 65536, and the product is widened to 64
  // bits before the division. With n = 19, a draw of 0 gives 1 and 65535 gives 17 * 65535 / 65536
  // = 16, plus 1 = 17, so the range is 1 to n - 2. That needs n of at least 3, which both callers
  // ensure by first finding an acceptable index in that range.
  const uint32_t r = guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
  return static_cast<int32_t>(static_cast<int64_t>(n - 2) * r / 65536) + 1;
}

bool Multi(uint32_t participation) {
  return (participation & take_part::kMulti) != 0;
}

// Compares entry indices, not identities. The cap at kPicksPerPort keeps the scan inside the
// port's own row even if the count word is larger.
bool HeldByPort(uint32_t state_record, uint32_t p, int32_t index) {
  const int32_t count = Int(PortWord(state_record, state::kPickCount, p));
  for (int32_t n = 0; n < count && n < static_cast<int32_t>(state::kPicksPerPort); ++n)
    if (Int(state_record + state::kPickEntries + state::kPickRow * p +
            4 * static_cast<uint32_t>(n)) == index)
      return true;
  return false;
}

// Used both for the search before the draw and for the draw itself in Confirm; the two must apply
// the same test, or the draw could loop without end.
bool RandomEntryFits(uint32_t state_record, uint32_t p, int32_t j) {
  const uint32_t code = EntryCode(state_record, j);
  const uint32_t identity = code & kIdentityMask;
  if (identity == kNeverRandom || identity == kRandomIdentity || (code & kEntryHidden) != 0)
    return false;
  return !HeldByPort(state_record, p, j);
}

uint32_t Flip(uint32_t v) {
  return v == 0 ? 1 : 0;
}

// A random pick that lands on what another port holds takes the other form.
uint32_t AvoidClash(uint32_t state_record, uint32_t p, int32_t j, uint32_t v) {
  // The other ports' codes are masked before being compared with this unmasked one; the hidden bit
  // cannot be set here, because RandomEntryFits has already turned hidden entries down.
  const uint32_t code = EntryCode(state_record, j);
  const int32_t ports = match_setup::PortCount();
  // A port with a single pick is compared with the cursors of ports that are done. Port p is not
  // skipped by number: its cursor already stands at j, so only a hold word below 1 keeps it from
  // matching itself. The first match decides the result.
  if (!Multi(guest::Read32(PortWord(state_record, state::kParticipation, p)))) {
    for (int32_t q = 0; q < ports; ++q) {
      const uint32_t uq = static_cast<uint32_t>(q);
      if (guest::Read32(PortWord(state_record, state::kParticipation, uq)) == 0) continue;
      if (Int(PortWord(state_record, state::kHold, uq)) < 1) continue;
      const uint32_t cursor_code =
          EntryCode(state_record, Int(PortWord(state_record, state::kCursor, uq)));
      if ((cursor_code & kIdentityMask) != code) continue;
      if (guest::Read32(PortWord(state_record, state::kToggle, uq)) != v) continue;
      return Flip(v);
    }
    return v;
  }
  // A multi-pick port is compared with the recorded picks of the other ports, whether or not those
  // ports are done. v carries over from one port to the next, and the break ends only the current
  // port's row.
  for (int32_t q = 0; q < ports; ++q) {
    const uint32_t uq = static_cast<uint32_t>(q);
    if (uq == p || guest::Read32(PortWord(state_record, state::kParticipation, uq)) == 0) continue;
    const int32_t count = Int(PortWord(state_record, state::kPickCount, uq));
    for (int32_t n = 0; n < count && n < static_cast<int32_t>(state::kPicksPerPort); ++n) {
      const uint32_t at = state::kPickRow * uq + 4 * static_cast<uint32_t>(n);
      const uint32_t pick_code =
          EntryCode(state_record, Int(state_record + state::kPickEntries + at));
      if ((pick_code & kIdentityMask) == code &&
          guest::Read32(state_record + state::kPickToggles + at) == v) {
        v = Flip(v);
        break;
      }
    }
  }
  return v;
}

void Sound(X86Context& ctx, uint32_t parameter) {
  match_setup::PostMenuSound(ctx, parameter);
}

// Reads the entry from the cursor word, so it has to run after a random draw has moved the cursor
// and before the multi-pick path overwrites that word. Ports 2 and 3 get the confirm sound only.
void EntrySounds(X86Context& ctx, uint32_t state_record, uint32_t p) {
  Sound(ctx, sound::kConfirm);
  if (p > 1 || (guest::Read32(state_record + state::kFlags) & state_flag::kNoEntrySounds) != 0)
    return;
  const int32_t cursor = Int(PortWord(state_record, state::kCursor, p));
  const int16_t parameter =
      static_cast<int16_t>(guest::Read16(image::kEntrySounds + 2 * static_cast<uint32_t>(cursor)));
  game::actors::PostSound(ctx, match_setup::kMenuSound,
                          static_cast<uint32_t>(static_cast<int32_t>(parameter)), kEntrySoundDelay);
}

// The set-up's per-port selection step, run after every confirmed pick.
void SelectionStep(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_0005C8F0, {record, 0});
}

// Confirms port p's pick; 1 when taken, 0 when refused.
uint32_t Confirm(X86Context& ctx, uint32_t p, uint32_t state_record, uint32_t view_record,
                 uint32_t v) {
  // The address is kept rather than the index, because a random pick moves the cursor and the
  // later reads must see the entry it landed on.
  const uint32_t cursor_at = PortWord(state_record, state::kCursor, p);
  const uint32_t e = EntryCode(state_record, Int(cursor_at));
  bool random = false;
  if ((e & kIdentityMask) != kRandomIdentity) {
    // Only sides 0 and 1 have refusal flags; ports 2 and 3 are never refused.
    const uint32_t refused = p == 0 ? layout::kRefused0 : p == 1 ? layout::kRefused1 : 0;
    // The first test is on the whole dword, so identity 18 with a higher bit set does not match
    // it. For ports 2 and 3 the mask is 0 and the second test cannot succeed.
    if (e == kNeverRandom || (guest::Read32(view_record + view::kLayout) & refused) != 0) {
      Sound(ctx, sound::kRefuse);
      return 0;
    }
  } else {
    random = true;
    const int32_t n = Int(state_record + state::kEntryCount);
    // The game draws until an acceptable entry comes up; with none it would
    // draw for ever, so that case is refused before any draw.
    bool any = false;
    // Covers 1 to n - 2, exactly the range RandomIndex can return, so a hit here means the draw
    // below can end. Change the two ranges together.
    for (int32_t j = 1; j <= n - 2 && !any; ++j) any = RandomEntryFits(state_record, p, j);
    if (!any) {
      Sound(ctx, sound::kRefuse);
      return 0;
    }
    int32_t j;
    do j = RandomIndex(ctx, n);
    while (!RandomEntryFits(state_record, p, j));
    SetInt(cursor_at, j);
    v = AvoidClash(state_record, p, j, v);
    // Counts random picks in mode 2 while the 0x10 enable bit and the forward layout flag are both
    // clear. A stored 14 becomes 15 and the drawn entry stands; a stored 15 becomes 16, so the
    // cursor goes to entry 5 with toggle 0 and the count restarts. This runs after the draw and
    // AvoidClash, so it overrides both.
    if (Int(match_setup::kMode) == kMysteryMode &&
        (guest::Read8(kEnableBits) & kFifthEnabled) == 0 &&
        (guest::Read32(view_record + view::kLayout) & layout::kForward) == 0) {
      const int16_t count = static_cast<int16_t>(guest::Read16(kRandomPickCount) + 1);
      guest::Write16(kRandomPickCount, static_cast<uint16_t>(count));
      if (count == kRandomPicksToFifth) {
        SetInt(cursor_at, kFifthEntry);
        SetInt(PortWord(state_record, state::kToggle, p), 0);
        guest::Write16(kRandomPickCount, 0);
        v = 0;
      }
    }
  }

  // Read again through the cursor because the random branch may have changed it; e still holds the
  // code from before the draw.
  const uint32_t k = EntryCode(state_record, Int(cursor_at)) & kIdentityMask;
  const uint32_t f = guest::Read32(PortWord(state_record, state::kParticipation, p));
  const uint32_t record = match_setup::PortRecord(p);
  const uint32_t driving = state_record + state::kDrivingPort;
  if (!Multi(f)) {
    // The identity goes to one of the two tables and the other is cleared, so readers can tell a
    // direct pick from a random one and no earlier pick lingers in the unused table.
    guest::Write32(results::kDirect + 4 * p, random ? 0 : k);
    guest::Write32(results::kRandom + 4 * p, random ? k : 0);
    guest::Write32(results::kToggle + 4 * p, v);
    EntrySounds(ctx, state_record, p);
    // A negative word means no port drives yet; the first port to finish claims it and later ones
    // leave it alone.
    if (Int(driving) < 0) SetInt(driving, static_cast<int32_t>(p));
    guest::Write32(PortWord(state_record, state::kToggle, p), v);
    SetInt(PortWord(state_record, state::kHold, p), 1);
    // A pick made for the opponent goes to the opponent's words and leaves port p's record
    // unmarked, though the selection step below still runs on that record.
    if ((f & take_part::kToOpponent) != 0) {
      guest::Write32(match_setup::kOpponentIdentity, k);
      guest::Write32(match_setup::kOpponentVariant, v);
    } else {
      guest::Write16(record + match_setup::port::kIdentity, static_cast<uint16_t>(k));
      guest::Write16(record + match_setup::port::kVariant, static_cast<uint16_t>(v));
      if ((f & take_part::kNoPortMark) == 0)
        guest::Write16(record,
                       match_setup::PortFlags(record) | match_setup::port_flag::kPickConfirmed);
    }
    SelectionStep(ctx, record);
    return 1;
  }

  const uint32_t count_at = PortWord(state_record, state::kPickCount, p);
  // Read as unsigned, so a negative count compares as a huge one and fails the row check below
  // instead of indexing in front of the row.
  const uint32_t n = guest::Read32(count_at);
  EntrySounds(ctx, state_record, p);
  // The limit comes back from saved options unchecked: a count, reached at
  // once when it is not positive, and no more than the nine a row holds.
  const int32_t limit = std::min(static_cast<int32_t>(guest::Read32(kPickLimit)),
                                 static_cast<int32_t>(state::kPicksPerPort));
  if (n < state::kPicksPerPort) {
    // Offset shared by the tables that keep all ports' rows together: port 2's fourth pick (n = 3)
    // is at 72 + 12 = 84. The port record's own lists hold one port only and use 4 * n alone.
    const uint32_t row = state::kPickRow * p + 4 * n;
    // Only this table hides a random pick as 0; the port record's list below gets the real
    // identity either way.
    guest::Write32(results::kMultiPick + row, random ? 0 : k);
    guest::Write32(results::kMultiToggle + row, v);
    guest::Write32(record + match_setup::port::kIdentityList + 4 * n, k);
    guest::Write32(record + match_setup::port::kVariantList + 4 * n, v);
    guest::Write32(state_record + state::kPickEntries + row, guest::Read32(cursor_at));
    guest::Write32(state_record + state::kPickToggles + row, v);
    guest::Write32(count_at, n + 1);
  }
  guest::Write16(record + match_setup::port::kIdentity, static_cast<uint16_t>(k));
  SelectionStep(ctx, record);
  // Read again after the selection step, so the stored word decides, also when the row was full
  // and nothing was added. With a limit of 3, picks one and two fall through to the end and the
  // third finishes the port; with a limit of 0 the first pick does.
  const int32_t count = static_cast<int32_t>(guest::Read32(count_at));
  if (count >= limit) {
    if ((f & take_part::kMultiPlaying) != 0)
      guest::Write16(record,
                     match_setup::PortFlags(record) | match_setup::port_flag::kPickConfirmed);
    if (Int(driving) < 0) SetInt(driving, static_cast<int32_t>(p));
    // From here the cursor word holds the identity k instead of an index into the entry array. The
    // entry's sound and the row's entry index both depend on the index, so they must come earlier.
    guest::Write32(cursor_at, k);
    guest::Write32(PortWord(state_record, state::kToggle, p), v);
    SetInt(PortWord(state_record, state::kHold, p), 1);
    return 1;
  }
  // Fills the slot after the pick just stored with the same value; the port's next confirmation
  // overwrites it. The count is below the limit here, so at most 8, and the slot stays inside the
  // row.
  guest::Write32(results::kMultiPick + state::kPickRow * p + 4 * static_cast<uint32_t>(count),
                 random ? 0 : k);
  // The draw had left the cursor on the drawn entry; it goes back to index 0 for the port's next
  // pick.
  if (random) guest::Write32(cursor_at, 0);
  guest::Write32(state_record + state::kStillChoosing,
                 guest::Read32(state_record + state::kStillChoosing) + 1);
  return 1;
}

// Page counterpart of RandomEntryFits, with no never-random or already-held test, so a page may be
// drawn again.
bool PageFits(uint32_t pages, int32_t j) {
  const uint32_t code = guest::Read32(pages + 4 * static_cast<uint32_t>(j));
  return (code & kIdentityMask) != 0 && (code & kEntryHidden) == 0;
}

uint32_t AcceptPage(X86Context& ctx, uint32_t state_record) {
  const uint32_t pages = guest::Read32(state_record + state::kPages);
  const int32_t n = Int(state_record + state::kPageCount);
  const uint32_t current_at = state_record + state::kCurrentPage;
  const uint32_t e = guest::Read32(pages + 4 * guest::Read32(current_at));
  // Tested before the random case, so a hidden page is refused even when its identity is 0.
  if ((e & kEntryHidden) != 0) {
    Sound(ctx, sound::kRefuse);
    return 0;
  }
  if ((e & kIdentityMask) == 0) {
    // As with entries: no acceptable page would make the draws endless.
    bool any = false;
    for (int32_t j = 1; j <= n - 2 && !any; ++j) any = PageFits(pages, j);
    if (!any) {
      Sound(ctx, sound::kRefuse);
      return 0;
    }
    // Zero records that the page was drawn at random, and it stays: the replacement further down
    // acts only on kNoRandomPage.
    guest::Write32(image::kAcceptedPage, 0);
    int32_t j;
    do j = RandomIndex(ctx, n);
    while (!PageFits(pages, j));
    SetInt(current_at, j);
  } else {
    guest::Write32(image::kAcceptedPage, kNoRandomPage);
  }
  // Read after a possible draw, so the scene selection gets the real page either way. Page
  // identity 7 chosen directly leaves 7 in both words; drawn at random it leaves 7 in the scene
  // selection and 0 in kAcceptedPage.
  const uint32_t k = guest::Read32(pages + 4 * guest::Read32(current_at)) & kIdentityMask;
  guest::Write32(match_setup::kSceneSelection, k);
  if (guest::Read32(image::kAcceptedPage) == kNoRandomPage) guest::Write32(image::kAcceptedPage, k);
  guest::Write32(state_record + state::kAcceptedPages,
                 guest::Read32(state_record + state::kAcceptedPages) + 1);
  return 1;
}

// The per-mode query's four outcomes, ranked within its code by address.
constexpr uint32_t kQueryModes = 13;
constexpr guest::JumpTable kQueryCases =
    guest::JumpTable::Ranked("ring menu per-mode query", 0x5E708, 4, 0x5E6D0, 0x5E708);
// Indexed by the rank that Case returns, so the order has to follow the addresses of the four
// targets.
constexpr uint32_t kQueryAnswers[] = {0, 1, 0, 1};

}  // namespace

// Cancel test: esi = RingMenuState, [esp+4] = RingMenuView -> eax -1 or 0.
GUEST_FUNCTION(0005E670) {
  const uint32_t state_record = ctx.esi, view_record = guest::Arg(ctx, 0);
  ctx.eax = 0;
  // Cancelling is off when the state flag says so, and also in mode 2 once the view's stage copy
  // is non-zero.
  const bool off = (guest::Read32(state_record + state::kFlags) & state_flag::kNoCancel) != 0 ||
                   (Int(match_setup::kMode) == kMysteryMode &&
                    guest::Read32(view_record + view::kStageCopy) != 0);
  // Either of the two cancel buttons is enough, and the combined word does not tell which port
  // pressed it.
  if (!off && (guest::Read16(kCombinedPressed) & kCancelButtons) != 0) {
    Sound(ctx, sound::kCancel);
    guest::Write8(kFrontEndBits, guest::Read8(kFrontEndBits) | kCancelledBit);
    guest::Write32(state_record + state::kFlags,
                   guest::Read32(state_record + state::kFlags) | state_flag::kCancelled);
    ctx.eax = 0xFFFFFFFF;
  }
  guest::Return(ctx);
}

// Per-mode query -> eax 0 or 1; the stack words its callers pass are unread.
GUEST_FUNCTION(0005E6D0) {
  const uint32_t mode = guest::Read32(match_setup::kMode);
  // The byte table is read only for modes 0 to 13; a larger value answers 0 without touching it.
  if (mode > kQueryModes) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t index = guest::ByteTableEntry(0x5E718, mode);
  const int c = kQueryCases.Case(index);
  // kUnknown is not a rank, so it must leave before the answer table is indexed.
  if (c == guest::JumpTable::kUnknown) return kQueryCases.Jump(ctx, index);
  ctx.eax = kQueryAnswers[c];
  guest::Return(ctx);
}

// Undecided hold words: esi = RingMenuState.
GUEST_FUNCTION(0005E9E0) {
  const uint32_t state_record = ctx.esi;
  const int32_t ports = match_setup::PortCount();
  for (int32_t p = 0; p < ports; ++p) {
    const uint32_t up = static_cast<uint32_t>(p);
    const uint32_t f = guest::Read32(PortWord(state_record, state::kParticipation, up));
    const uint32_t hold_at = PortWord(state_record, state::kHold, up);
    // Ports that take no part and ports already at 0 or 1 are left alone, so running this again
    // does not undo a decision.
    if (f == 0 || Int(hold_at) >= 0) continue;
    if ((f & take_part::kOtherState) != 0) SetInt(hold_at, 1);
    // Wins over the 1 just written and ends the loop. A port with word 0x06 goes to 1 and then to
    // 0, and undecided ports after it stay at -1; a port with 0x02 alone ends at 1 and the loop
    // goes on.
    if ((f & (take_part::kToOpponent | take_part::kNoPortMark)) != 0) {
      SetInt(hold_at, 0);
      break;
    }
  }
  guest::Return(ctx);
}

// Confirm: eax = port, esi = RingMenuState, [esp+4] = RingMenuView,
// [esp+8] = the port's toggle -> eax 1 taken, 0 refused.
GUEST_FUNCTION(0005EA30) {
  // The mask keeps the port within 0 to 3, the four words each per-port table has.
  ctx.eax = Confirm(ctx, ctx.eax & 3, ctx.esi, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// Page acceptance: esi = RingMenuState -> eax 1 taken, 0 refused.
GUEST_FUNCTION(0005EF30) {
  ctx.eax = AcceptPage(ctx, ctx.esi);
  guest::Return(ctx);
}
