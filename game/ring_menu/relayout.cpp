// The re-layout of one side's ring after its owner moved the cursor: every
// visible entry moves and fades to its new slot over ten frames, the side's
// marker and pick item follow the cursor entry, the random-pick display and
// the flashing slot start or stop, and the side's settle and move delays
// restart. (state, view, port, the pad mask that moved it) -> eax 0.
#include "game/match_setup/setup_block.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/ring_menu/ring_slide.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace ring_menu;

namespace {

constexpr uint32_t kMovedKind = 1;
constexpr uint32_t kSlideFrames = 10;
constexpr int32_t kSettleFrames = 50, kMoveDelay = 10;
constexpr uint32_t kRestingEntry18 = 0x1111;
constexpr uint8_t kRandomMarkerByte = 17;
constexpr uint32_t kBackBits = 0x40004, kForwardBits = 0x80008;
constexpr uint32_t kCursorMoved = 0x2;  // in the ActorRecord's byte +296
constexpr uint32_t kActorMarkByte = 296;

// Lets MoveSide serve both sides. marker, settle and delay are byte offsets into the view record;
// random, flash, back and forward are bits of its layout word.
struct Side {
  uint32_t index, marker, random, flash, back, forward, settle, delay;
};

void MoveSide(uint32_t state_record, uint32_t view_record, uint32_t t, uint32_t mask,
              const Side& side) {
  const uint32_t s = side.index;
  const int32_t b = Int(PortWord(state_record, state::kCursor, t));
  const uint32_t c = EntryCode(state_record, b);
  // The changes are collected in a local copy and stored once, before SlideRing is handed the view
  // record.
  uint32_t flags = guest::Read32(view_record + view::kLayout);
  flags = c == 0 ? (flags | side.random) : (flags & ~side.random);
  if (c == kNeverRandom) {
    // The flash starts when the cursor reaches the last kind of entry. The branch below runs only
    // on the move that leaves it, and puts that slot's shape, colour and fade channel back to
    // rest.
    flags |= side.flash;
  } else if ((flags & side.flash) != 0) {
    flags &= ~side.flash;
    const uint32_t it = SideItem(view_record, s, kLastEntry);
    guest::Write32(it + ui::field::kShapeArg2, kRestingEntry18);
    guest::Write32(it + ui::field::kColour, 0xFFFFFFFF);
    guest::Write32(it + ui::field::kChannels,
                   guest::Read32(it + ui::field::kChannels) & ~ui::channel::kFade);
  }
  guest::Write32(view_record + view::kLayout, flags);

  const bool forward = (flags & layout::kForward) != 0;
  // The forward flag picks both the position table and the walking direction. The argument before
  // the last two is true for side 0 on kRingTable4 and for side 1 on kRingTable1, and false in the
  // other two cases.
  SlideRing(state_record, view_record, s, static_cast<uint32_t>(b), forward,
            forward ? kRingTable1 : kRingTable4, (s == 0) != forward, true, kSlideFrames);

  const uint32_t marker = guest::Read32(view_record + side.marker);
  const uint32_t ub = static_cast<uint32_t>(b);
  const bool random = (flags & side.random) != 0;
  // Side 0 takes its picture from one table whatever the entry. Side 1 also changes size and
  // position between a random and a named entry, and the marker keeps what was last set, so each
  // branch must write both. The x values 384 and 640 lie 256 apart, the same as the size, whose
  // sign flips with them.
  if (s == 0) {
    const uint8_t byte = guest::Read8(image::kMarkerBytes + ub);
    guest::Write8(marker + ui::field::kTexture, byte);
    guest::Write8(marker + ui::field::kPalette, byte);
  } else if (random) {
    guest::Write8(marker + ui::field::kTexture, kRandomMarkerByte);
    guest::Write8(marker + ui::field::kPalette, kRandomMarkerByte);
    SetSize100(marker, 0x100);
    SetScreenX(marker, 384);
  } else {
    const uint8_t byte = guest::Read8(image::kEntryBytes + ub);
    guest::Write8(marker + ui::field::kTexture, byte);
    guest::Write8(marker + ui::field::kPalette, byte);
    SetSize100(marker, -0x100);
    SetScreenX(marker, 640);
  }
  if (b == static_cast<int32_t>(kLastEntry))
    Hide(marker);
  else
    Show(marker);

  // The number of picks made is also the index of the item for the next one: side 1 with two picks
  // uses the view word at 196 + 20 + 8 = 224. On a random entry that item keeps its old picture.
  const uint32_t picks = guest::Read32(PortWord(state_record, state::kPickCount, t));
  // A side has five pick items; past them (a saved limit above five) the
  // items are the other side's.
  if (!random && picks < view::kPickItemsPerSide) {
    const uint32_t pick =
        guest::Read32(view_record + view::kPickItems + view::kSidePickItems * s + 4 * picks);
    guest::Write8(pick + ui::field::kTexture, guest::Read8(image::kPickBytes + ub));
  }
  // A zero table entry means the port has no actor to mark.
  const uint32_t actor = guest::Read32(match_setup::kActorTable + 4 * t);
  if (actor != 0)
    guest::Write8(actor + kActorMarkByte, guest::Read8(actor + kActorMarkByte) | kCursorMoved);
  // Either bit of a pair will do, and back wins when both directions are in the mask. The layout
  // word is read afresh, so changes made since the store above are kept.
  if ((mask & kBackBits) != 0)
    guest::Write32(view_record + view::kLayout,
                   guest::Read32(view_record + view::kLayout) | side.back);
  else if ((mask & kForwardBits) != 0)
    guest::Write32(view_record + view::kLayout,
                   guest::Read32(view_record + view::kLayout) | side.forward);
  // Both counters restart at full length on each move, so a run of quick moves keeps pushing the
  // settle time back.
  SetInt(view_record + side.settle, kSettleFrames);
  SetInt(view_record + side.delay, kMoveDelay);
}

}  // namespace

GUEST_FUNCTION(00061E60) {
  const uint32_t state_record = guest::Arg(ctx, 0), view_record = guest::Arg(ctx, 1);
  const uint32_t t = guest::Arg(ctx, 2), mask = guest::Arg(ctx, 3);
  const int32_t port = static_cast<int32_t>(t);
  // Also keeps out a port of -1, which would otherwise match a side whose port word is -1 for none
  // and then index the port tables out of range.
  if (t < kPorts) {
    // If both sides name the same port, only side 0 is laid out.
    if (Int(view_record + view::kSidePort) == port)
      MoveSide(state_record, view_record, t, mask,
               {0, view::kCursorMarker0, layout::kRandomCursor0, layout::kFlashing0, 0x40000,
                0x80000, view::kCounters, view::kCounters + 16});
    else if (Int(view_record + view::kSidePort + 4) == port)
      MoveSide(state_record, view_record, t, mask,
               {1, view::kCursorMarker1, layout::kRandomCursor1, layout::kFlashing1, 0x100000,
                0x200000, view::kCounters + 4, view::kCounters + 20});
  }
  // Sent even when no side belongs to the port and nothing has moved.
  BroadcastLaidOut(ctx, kMovedKind);
  ctx.eax = 0;
  guest::Return(ctx);
}
