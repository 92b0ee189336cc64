// The ring layout after a confirmed pick. In set-up modes 8 and 9, while the
// side still has picks to make, the ring turns at once to the entry stored
// for the next pick and the pick just made flies to its place in the pick
// row (auto-advance). Otherwise the ring moves to the confirmation positions,
// and the side is announced to the game objects or, when the confirmed
// identity is not the one the port expects, locked.
// (state, view, port) -> eax 0; a port owning neither side returns at once.
//
// Second entry point 0x66A4A, inside side 1's auto-advance walk in set-up
// mode 9: the guest stack as the routine found it on entry (return address,
// then the three arguments), eax = the entries walked so far, ecx = the next
// slot; it runs the rest of that walk and the routine's end.
#include <algorithm>

#include "game/match_setup/setup_block.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/ring_menu/ring_slide.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace ring_menu;

namespace {

constexpr int32_t kMultiMode = 8, kMultiAllMode = 9;
constexpr uint32_t kExpected = 0x9A5DA4;  // + 4 port, written by the per-port task
constexpr uint32_t kRowOffsets = 0x144314, kRowTargets = 0x144328;
constexpr uint32_t kCentreX = 0x1400000;
constexpr uint8_t kRowKind = 106, kRandomMarkerByte = 17;
constexpr float kRowScale = 0.75f;

struct Side {
  uint32_t s, t;
  uint32_t state_record, view_record;
  uint32_t random, settle, delay, marker;
};

uint32_t Flags(const Side& side) {
  return guest::Read32(side.view_record + view::kLayout);
}
void AddFlags(const Side& side, uint32_t bits) {
  guest::Write32(side.view_record + view::kLayout, Flags(side) | bits);
}
uint32_t Picks(const Side& side) {
  return guest::Read32(PortWord(side.state_record, state::kPickCount, side.t));
}

// The item of the pick just made flies to its place in the pick row.
void PickRow(const Side& side, bool scaled) {
  const uint32_t picks = Picks(side);
  // A side has five pick items: picks past them (a saved limit above five)
  // have none to fly, and the items after them are the other side's.
  if (picks == 0 || picks > view::kPickItemsPerSide) return;
  const uint32_t it = guest::Read32(side.view_record + view::kPickItems - 4 +
                                    view::kSidePickItems * side.s + 4 * picks);
  const uint32_t last = guest::Read32(side.state_record + state::kPickEntries +
                                      state::kPickRow * side.t + 4 * (picks - 1));
  guest::Write8(it + ui::field::kPage, kRowKind);
  const uint8_t byte = guest::Read8(image::kEntryBytes + last);
  guest::Write8(it + ui::field::kTexture, byte);
  guest::Write8(it + ui::field::kPalette, byte);
  const uint32_t offset = guest::Read32(kRowOffsets + 4 * picks) << 16;
  guest::Write32(it + ui::field::kTargetX, side.s == 0 ? kCentreX - offset : kCentreX + offset);
  guest::Write32(it + ui::field::kTargetY, guest::Read32(kRowTargets + 4 * picks));
  SetSize100(it, side.s == 0 ? 96 : -96);
  guest::Write32(it + ui::field::kHeight, 128);
  guest::Write32(it + ui::field::kMoveFrames, 10);
  Request(it, ui::channel::kMove);
  if (scaled) {
    guest::WriteF32(it + ui::field::kTargetScale, kRowScale);
    guest::Write32(it + ui::field::kScaleFrames, 10);
    Request(it, (ui::channel::kScale | ui::channel::kMove));
  }
}

void SideOneMarker(const Side& side, bool random) {
  if (random) {
    guest::Write8(side.marker + ui::field::kTexture, kRandomMarkerByte);
    guest::Write8(side.marker + ui::field::kPalette, kRandomMarkerByte);
    SetSize100(side.marker, 256);
    SetScreenX(side.marker, 384);
  } else {
    SetSize100(side.marker, -256);
    SetScreenX(side.marker, 640);
  }
}

// Auto-advance from the walk's step `walked` and slot `slot` on.
void AdvanceFrom(X86Context& ctx, const Side& side, uint32_t h, uint32_t walked, uint32_t slot) {
  const bool mode9 = Int(match_setup::kMode) == kMultiAllMode;
  SlideRing(side.state_record, side.view_record, side.s, h, !mode9,
            mode9 ? kRingTable4 : kRingTable1, mode9 ? side.s == 0 : side.s == 1, true, 10, walked,
            slot);
  const uint8_t byte = guest::Read8(image::kMarkerBytes + h);
  guest::Write8(side.marker + ui::field::kTexture, byte);
  guest::Write8(side.marker + ui::field::kPalette, byte);
  if (side.s == 1) SideOneMarker(side, (Flags(side) & side.random) != 0);
  PickRow(side, mode9);
  const uint32_t picks = Picks(side);
  const uint32_t last = guest::Read32(side.state_record + state::kPickEntries +
                                      state::kPickRow * side.t + 4 * (picks > 0 ? picks - 1 : 0));
  if (picks < view::kPickItemsPerSide) {
    const uint32_t next = guest::Read32(side.view_record + view::kPickItems +
                                        view::kSidePickItems * side.s + 4 * picks);
    guest::Write8(next + ui::field::kTexture, guest::Read8(image::kPickBytes + last % kEntries));
    Show(next);
  }
  AddFlags(side, side.s == 0 ? 0x100 : 0x200);
  SetInt(side.view_record + side.delay, 10);
  SetInt(side.view_record + side.settle, 10);
  BroadcastLaidOut(ctx, 8);
}

// The entry H the ring turns to: the last entry carrying the stored identity.
uint32_t AdvanceStart(const Side& side) {
  uint32_t k = guest::Read32(results::kMultiPick + state::kPickRow * side.t + 4 * Picks(side));
  if (k == 5) k = 17;
  uint32_t h = 0;
  for (uint32_t e = 0; e < kEntries; ++e)
    if (EntryCode(side.state_record, static_cast<int32_t>(e)) == k) h = e;
  return h;
}

void Advance(X86Context& ctx, const Side& side) {
  const uint32_t h = AdvanceStart(side);
  const bool random = EntryCode(side.state_record, static_cast<int32_t>(h)) == 0;
  guest::Write32(side.view_record + view::kLayout,
                 random ? Flags(side) | side.random : Flags(side) & ~side.random);
  AdvanceFrom(ctx, side, h, 0, 0);
}

void Confirm(X86Context& ctx, const Side& side) {
  const int32_t mode = Int(match_setup::kMode);
  const bool multi = mode == kMultiMode || mode == kMultiAllMode;
  const uint32_t n = guest::Read32(PortWord(side.state_record, state::kCursor, side.t)) % kEntries;
  const bool forward = (Flags(side) & layout::kForward) != 0;
  SlideRing(side.state_record, side.view_record, side.s, n, forward,
            forward ? kRingTable3 : kRingTable2, (side.s == 0) != forward, false, 30, 0, 0);
  if ((Flags(side) & side.random) != 0) {
    const uint8_t byte = guest::Read8(image::kMarkerBytes + n);
    guest::Write8(side.marker + ui::field::kTexture, byte);
    guest::Write8(side.marker + ui::field::kPalette, byte);
    Show(side.marker);
    if (side.s == 1) {
      SetSize100(side.marker, -256);
      SetScreenX(side.marker, 640);
    }
    if (!multi) {
      const uint32_t pick = guest::Read32(side.view_record + view::kPickItems +
                                          view::kSidePickItems * side.s + 4 * Picks(side));
      guest::Write8(pick + ui::field::kTexture, guest::Read8(image::kPickBytes + n));
    } else {
      PickRow(side, true);
    }
    guest::Write32(side.view_record + view::kLayout, Flags(side) & ~side.random);
  } else if (multi) {
    PickRow(side, true);
  }
  if (!multi) {
    const int32_t owner = Int(side.view_record + view::kSidePort + 4 * side.s);
    const uint32_t identity = EntryCode(side.state_record, static_cast<int32_t>(n)) & kIdentityMask;
    if (guest::Read32(kExpected + 4 * side.t) == identity) {
      TellObjects(ctx, owner, 11, message::kFlags, 0x10000000);
      TellObjects(ctx, owner, 24, message::kParameter, 38);
    } else {
      AddFlags(side, side.s == 0 ? layout::kLocked0 : layout::kLocked1);
    }
    SetInt(side.view_record + side.settle, 30);
    if (mode == 4 || mode == 7) {
      const uint32_t other = 1 - side.s;
      SetInt(side.view_record + view::kCounters + 4 * other, 30);
      SetInt(side.view_record + view::kCounters + 8 + 4 * other, 30);
    }
  } else {
    AddFlags(side, side.s == 0 ? 0x1000000 : 0x2000000);
  }
  SetInt(side.view_record + side.delay, 30);
  AddFlags(side, side.s == 0 ? 0x4100 : 0x8200);
  BroadcastLaidOut(ctx, 4);
}

// The side the port owns, or false.
bool SideOf(const X86Context& ctx, Side& side) {
  side.state_record = guest::Arg(ctx, 0);
  side.view_record = guest::Arg(ctx, 1);
  side.t = guest::Arg(ctx, 2);
  const int32_t port = static_cast<int32_t>(side.t);
  if (side.t >= kPorts) return false;
  if (Int(side.view_record + view::kSidePort) == port)
    side.s = 0;
  else if (Int(side.view_record + view::kSidePort + 4) == port)
    side.s = 1;
  else
    return false;
  side.random = side.s == 0 ? layout::kRandomCursor0 : layout::kRandomCursor1;
  side.settle = view::kCounters + 4 * side.s;
  side.delay = view::kCounters + 8 + 4 * side.s;
  side.marker =
      guest::Read32(side.view_record + (side.s == 0 ? view::kCursorMarker0 : view::kCursorMarker1));
  return true;
}

}  // namespace

GUEST_FUNCTION(00064E90) {
  Side side{};
  if (SideOf(ctx, side)) {
    const int32_t mode = Int(match_setup::kMode);
    const bool multi = mode == kMultiMode || mode == kMultiAllMode;
    // The saved limit comes back unchecked; like the pick step, count it as
    // a count, reached at once when it is not positive, and at most the nine
    // picks a row holds.
    const int32_t limit = std::min(static_cast<int32_t>(guest::Read32(kPickLimit)),
                                   static_cast<int32_t>(state::kPicksPerPort));
    if (multi && static_cast<int32_t>(Picks(side)) < limit)
      Advance(ctx, side);
    else
      Confirm(ctx, side);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00066A4A) {
  Side side{};
  if (SideOf(ctx, side)) AdvanceFrom(ctx, side, AdvanceStart(side), ctx.eax, ctx.ecx);
  ctx.eax = 0;
  guest::Return(ctx);
}
