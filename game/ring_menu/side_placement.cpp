// The side placement: once the ring layout has filled the position tables,
// chooses the layout from the set-up mode, finds the two sides' ports, lays
// each side's entry items around its ring from its cursor entry, mirrors one
// side, places the panel items, runs the duplicate-pick check for both sides
// and tells every task that the menu is laid out (message 0x40000).
// [esp+4] = RingMenuState, [esp+8] = RingMenuView; the caller's third word
// is not read. eax = 0.
//
// The routine keeps its walk in a frame on the guest stack, where its four
// second entry points find it:
//   [esp+0]  guest address of the ring (position table)
//   [esp+4]  side 0's cursor entry      [esp+16] entry the walk stands on
//   [esp+8]  side 1's cursor entry      [esp+20] ring slot the walk fills next
//   [esp+12] side K being laid out      [esp+24] entries walked so far
//   [esp+28] the return address, then the two arguments
// 0x60D4D lays out sides K..1, 0x612ED finishes side K's walk first;
// 0x6182A mirrors side 1 and 0x6191D side 0; each then finishes the routine.
#include "game/maths/guest_floats.h"
#include "game/ring_menu/duplicate_pick.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/ring_menu/routine_frame.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace ring_menu;

namespace {

namespace frame {
constexpr uint32_t kRing = 0, kCursor0 = 4, kCursor1 = 8, kSide = 12, kWalkEntry = 16,
                   kWalkSlot = 20, kWalked = 24, kBytes = 28;
// The extra 4 steps over the return address, so the state argument is at esp + 32 and the view at
// esp + 36 while the frame is open.
constexpr uint32_t kState = kBytes + 4, kView = kBytes + 8;
}  // namespace frame

constexpr uint32_t kFirstMode = 2, kModes = 8;
// The position of a block in this list is the case number that ChooseLayout switches on, so the
// order matters.
constexpr uint32_t kRingBlocks[] = {0x60BA4, 0x60BCE, 0x60BE7};
constexpr guest::JumpTable kRingCases{"ring menu layout by mode", 0x61E18, kRingBlocks};
// The case number found here also serves as the index into the words at kModePictures.
constexpr guest::JumpTable kModePictureCases =
    guest::JumpTable::Ranked("ring menu mode picture", 0x61E38, 8, 0x60B80, 0x61E18);
// kSidePictures holds one word for each side; kGuestPicture is the word right after those two.
constexpr uint32_t kModePictures = 0x14DBE0, kSidePictures = 0x14DC00, kGuestPicture = 0x14DC08;
constexpr uint32_t kMarkerSpread = 0x142AA0;  // half the distance between the side markers
constexpr uint32_t kForwardPickScale = 0x142B2C, kPickScale = 0x13FD18;
constexpr float kForwardBadgeScale = 0.75f;
constexpr uint32_t kMirroredFirstEntry = 0x1313;
constexpr uint8_t kRandomMarkerByte = 17;

// Reads relative to esp, so it holds only while the frame is open; once kBytes have been added
// back to esp the offset points elsewhere.
uint32_t StateRecord(const X86Context& ctx) {
  return Local(ctx, frame::kState);
}
uint32_t ViewRecord(const X86Context& ctx) {
  return Local(ctx, frame::kView);
}
uint32_t Flags(uint32_t view_record) {
  return guest::Read32(view_record + view::kLayout);
}
void AddFlags(uint32_t view_record, uint32_t bits) {
  guest::Write32(view_record + view::kLayout, Flags(view_record) | bits);
}
uint32_t ItemAt(uint32_t view_record, uint32_t offset) {
  return guest::Read32(view_record + offset);
}
// A set bit means that the side's pick is confirmed: its ring is hidden and its badge and first
// pick item move to their confirmed places.
uint32_t SideMask(uint32_t side) {
  return side == 0 ? layout::kConfirmed0 : layout::kConfirmed1;
}
int32_t SidePort(uint32_t view_record, uint32_t side) {
  return Int(view_record + view::kSidePort + 4 * side);
}
// A port outside the range counts as taking no part, so callers can pass the -1 of a side without
// a port straight in.
uint32_t Participation(uint32_t state_record, int32_t p) {
  if (p < 0 || p >= static_cast<int32_t>(kPorts)) return 0;
  return guest::Read32(PortWord(state_record, state::kParticipation, static_cast<uint32_t>(p)));
}
// Copies the three floats as raw words, so the item gets exactly the bits of the table.
void CopyPosition(uint32_t it, uint32_t slot) {
  guest::Write32(it + ui::field::kPositionX, guest::Read32(slot));
  guest::Write32(it + ui::field::kPositionY, guest::Read32(slot + 4));
  guest::Write32(it + ui::field::kPositionZ, guest::Read32(slot + 8));
}
void SetPictureBytes(uint32_t it, uint8_t a, uint8_t b) {
  guest::Write8(it + ui::field::kTexture, a);
  guest::Write8(it + ui::field::kPalette, b);
}

// Steps 1 to 4: the ring, the sides and the flags they give. False when an
// unknown block of the mode table took over the routine.
bool ChooseLayout(X86Context& ctx, uint32_t state_record, uint32_t view_record) {
  const uint32_t mode = guest::Read32(match_setup::kMode);
  const int32_t ports = match_setup::PortCount();
  // Modes outside the table choose no ring in the game; they take the
  // staged ring here.
  uint32_t ring = kRingTable4;
  // The unsigned subtraction tests both ends at once: modes 2 to 9 pass, while mode 1 wraps to
  // 0xFFFFFFFF and fails.
  if (mode - kFirstMode < kModes) {
    switch (kRingCases.Case(mode - kFirstMode)) {
      case 0: {
        int32_t playing = 0;
        for (int32_t p = 0; p < ports; ++p)
          if ((Participation(state_record, p) & take_part::kPlaying) != 0) ++playing;
        // With one playing port or none, the default ring stays and kForward is not set, which
        // also decides the walk direction and the mirrored side later.
        if (playing > 1) {
          AddFlags(view_record, layout::kForward);
          ring = kRingTable1;
        }
        break;
      }
      case 1:
        AddFlags(view_record, layout::kForward);
        ring = kRingTable1;
        break;
      case 2:
        break;
      default:
        // The block expects the stack as it was on entry, so the frame comes off before the jump.
        // The caller must then return at once, without touching the frame.
        ctx.esp += frame::kBytes;
        kRingCases.Jump(ctx, mode - kFirstMode);
        return false;
    }
  }
  SetLocal(ctx, frame::kRing, ring);

  // Both words must be -1 before the loop, because the loop takes -1 in side 0's word to mean that
  // the side is still free.
  SetInt(view_record + view::kSidePort, -1);
  SetInt(view_record + view::kSidePort + 4, -1);
  int32_t last1 = -1, last2 = -1;
  for (int32_t q = 0; q < ports; ++q) {
    const uint32_t f = Participation(state_record, q);
    if (f == 0) continue;
    // The first port taking part gets side 0 and later ones write side 1: with ports 1 and 3
    // taking part, side 0 becomes 1 and side 1 becomes 3.
    SetInt(view_record + view::kSidePort + (SidePort(view_record, 0) == -1 ? 0 : 4), q);
    if ((f & take_part::kPlaying) != 0) last1 = q;
    if ((f & take_part::kOtherState) != 0 && (f & take_part::kPlaying) == 0) last2 = q;
  }
  const bool forward = (Flags(view_record) & layout::kForward) != 0;
  if (forward && (mode == 7 || mode == 4)) {
    const bool playing =
        (Participation(state_record, SidePort(view_record, 0)) & take_part::kPlaying) != 0;
    AddFlags(view_record, playing ? layout::kSide0Playing : layout::kSide0NotPlaying);
  } else if (!forward && last2 != -1 && last2 < last1) {
    AddFlags(view_record, layout::kOtherFirst);
  }
  for (uint32_t side = 0; side < 2; ++side) {
    const int32_t p = SidePort(view_record, side);
    // A side without a port gets cursor entry 0, which keeps the table reads in PanelAndFinish,
    // done for both sides, on a valid index.
    const int32_t e =
        p >= 0 ? Int(PortWord(state_record, state::kCursor, static_cast<uint32_t>(p))) : 0;
    SetLocal(ctx, side == 0 ? frame::kCursor0 : frame::kCursor1, static_cast<uint32_t>(e));
    if (p < 0) continue;
    // A confirmed pick takes precedence: the random-cursor bit is set only for an unconfirmed side
    // whose cursor entry has code 0.
    if ((match_setup::PortFlags(match_setup::PortRecord(static_cast<uint32_t>(p))) &
         match_setup::port_flag::kPickConfirmed) != 0)
      AddFlags(view_record, SideMask(side));
    else if (EntryCode(state_record, e) == 0)
      AddFlags(view_record, side == 0 ? layout::kRandomCursor0 : layout::kRandomCursor1);
  }
  return true;
}

// Hides the three markers and all entry items of the side; their positions are not written.
void HideSide(uint32_t view_record, uint32_t side) {
  for (uint32_t m = 0; m < 3; ++m)
    Hide(ItemAt(view_record, view::kCentreMarker + view::kSideMarkers * side + 4 * m));
  for (uint32_t e = 0; e < kEntries; ++e) Hide(SideItem(view_record, side, e));
}

// Puts the centre marker on the ring's first slot, the one the cursor entry takes, and the other
// two at the same height and depth, one spread to either side.
void PlaceMarkers(X86Context& ctx, uint32_t view_record, uint32_t side, uint32_t ring) {
  const uint32_t base = view::kCentreMarker + view::kSideMarkers * side;
  const uint32_t centre = ItemAt(view_record, base), left = ItemAt(view_record, base + 4),
                 right = ItemAt(view_record, base + 8);
  const maths::Real spread = maths::Fld(ctx, kMarkerSpread), x = maths::Fld(ctx, ring);
  CopyPosition(centre, ring);
  CopyPosition(left, ring);
  // Must follow CopyPosition, which writes the unshifted x into the same field.
  maths::Fstp(left + ui::field::kPositionX, x - spread);
  // The sign is turned in place, so running the placement twice on the same item would undo it.
  NegateFloat(left + ui::field::kSpin);
  CopyPosition(right, ring);
  maths::Fstp(right + ui::field::kPositionX, x + spread);
}

// The walk of side K from the frame's entry and slot on.
void WalkOn(const X86Context& ctx) {
  // Entry, slot and count are read from the frame and written back at each step, so the walk can
  // begin at any point the frame describes.
  const uint32_t state_record = StateRecord(ctx), view_record = ViewRecord(ctx);
  const uint32_t side = Local(ctx, frame::kSide), ring = Local(ctx, frame::kRing);
  const bool forward = (Flags(view_record) & layout::kForward) != 0;
  for (uint32_t walked = Local(ctx, frame::kWalked); walked < kEntries; ++walked) {
    const uint32_t e = Local(ctx, frame::kWalkEntry);
    const uint32_t k = Local(ctx, frame::kWalkSlot);
    // A hidden entry moves the walk on but uses up no slot: from cursor entry 5 going forward with
    // entry 6 hidden, entry 5 takes slot 0 and entry 7 takes slot 1. The slot test keeps the table
    // reads inside the ring.
    if ((EntryCode(state_record, static_cast<int32_t>(e)) & kEntryHidden) == 0 && k < kEntries) {
      const uint32_t it = SideItem(view_record, side, e);
      // The multiplication puts the byte into both low bytes: 0x07 becomes 0x0707.
      guest::Write32(it + ui::field::kShapeArg2, guest::Read8(image::kEntryBytes + e) * 0x0101u);
      CopyPosition(it, ring + kSlotBytes * k);
      guest::Write32(it + ui::field::kColour, guest::Read32(kRingShadeTable + 4 * k));
      SetLocal(ctx, frame::kWalkSlot, k + 1);
    }
    // Steps one entry in the layout's direction and wraps at either end, so the walk passes every
    // entry once wherever the cursor stands.
    SetLocal(ctx, frame::kWalkEntry,
             forward ? (e == kLastEntry ? 0 : e + 1) : (e == 0 ? kLastEntry : e - 1));
    SetLocal(ctx, frame::kWalked, walked + 1);
  }
}

// Reflects a side that is already laid out by changing signs in place, so it must run after the
// walk and only once; a second run would turn most of it back.
void Mirror(uint32_t view_record, uint32_t side) {
  const uint32_t base = view::kCentreMarker + view::kSideMarkers * side;
  const uint32_t centre = ItemAt(view_record, base), left = ItemAt(view_record, base + 4),
                 right = ItemAt(view_record, base + 8);
  NegateFloat(centre + ui::field::kPositionX);
  NegateFloat(centre + ui::field::kSpin);
  NegateFloat(left + ui::field::kPositionX);
  NegateFloat(right + ui::field::kPositionX);
  // Negating x also exchanges left and right, so the two are swapped back. With centre 100 and
  // spread 20, left 80 and right 120 become -80 and -120, and after the swap left is -120 and
  // right -80.
  const uint32_t lx = guest::Read32(left + ui::field::kPositionX);
  guest::Write32(left + ui::field::kPositionX, guest::Read32(right + ui::field::kPositionX));
  guest::Write32(right + ui::field::kPositionX, lx);
  for (uint32_t e = 0; e < kEntries; ++e) {
    const uint32_t it = SideItem(view_record, side, e);
    NegateFloat(it + ui::field::kPositionX);
    // Entry 0 gets a fixed shape word and keeps its spin, whereas the other entries have their
    // spin reversed.
    if (e == 0)
      guest::Write32(it + ui::field::kShapeArg2, kMirroredFirstEntry);
    else
      NegateFloat(it + ui::field::kSpin);
  }
}

// Steps 8 to 10, then the routine's end.
void PanelAndFinish(X86Context& ctx) {
  const uint32_t state_record = StateRecord(ctx), view_record = ViewRecord(ctx);
  // This copy serves most of the routine; the side panels at the end read the flags again.
  const uint32_t flags = Flags(view_record);
  const bool forward = (flags & layout::kForward) != 0;
  const uint32_t e0 = Local(ctx, frame::kCursor0), e1 = Local(ctx, frame::kCursor1);
  const int32_t mode = Int(match_setup::kMode);

  SetScreenX(ItemAt(view_record, view::kPanelLeft), 0);
  const uint32_t right = ItemAt(view_record, view::kPanelRight);
  SetScreenX(right, 640);
  // Negates whatever size the item holds, so the result depends on this running once for each
  // set-up of the item.
  SetSize100(right, -Size100(right));
  const uint32_t panel = ItemAt(view_record, view::kPanel176);
  const int32_t w = Size100(panel);
  if (forward) {
    SetScreenX(panel, 320 - w / 2);
  } else {
    // The position still uses the width read before the change: w = 100 gives size 324 with x at
    // 270, or 0 under kOtherFirst.
    SetSize100(panel, 3 * w + 24);
    SetScreenX(panel, (flags & layout::kOtherFirst) == 0 ? 320 - w / 2 : 0);
  }
  // Same wrapping range test as in ChooseLayout; for a mode outside the table the picture is left
  // as it is.
  const uint32_t mode_index = static_cast<uint32_t>(mode) - kFirstMode;
  if (mode_index < kModes) {
    const int c = kModePictureCases.Case(mode_index);
    if (c == guest::JumpTable::kUnknown) {
      ctx.esp += frame::kBytes;
      return kModePictureCases.Jump(ctx, mode_index);
    }
    guest::Write32(ItemAt(view_record, view::kModePicture) + ui::field::kText,
                   guest::Read32(kModePictures + 4 * static_cast<uint32_t>(c)));
  }
  const uint32_t marker0 = ItemAt(view_record, view::kCursorMarker0);
  // The cursor entry picks the byte, and the same byte goes into both the texture and palette
  // fields.
  const uint8_t byte0 = guest::Read8(image::kMarkerBytes + e0);
  SetPictureBytes(marker0, byte0, byte0);
  if ((flags & layout::kConfirmed0) != 0) Hide(marker0);
  const uint32_t marker1 = ItemAt(view_record, view::kCursorMarker1);
  const uint8_t byte1 = guest::Read8(image::kMarkerBytes + e1);
  SetPictureBytes(marker1, byte1, byte1);
  if ((flags & layout::kConfirmed1) != 0) Hide(marker1);
  SetScreenX(marker1, 640);
  SetSize100(marker1, -Size100(marker1));
  // Has to come after the general placement of marker 1, since it replaces the bytes, the negated
  // size and the x of 640 set just above.
  if ((flags & layout::kRandomCursor1) != 0) {
    SetPictureBytes(marker1, kRandomMarkerByte, kRandomMarkerByte);
    SetSize100(marker1, 256);
    SetScreenX(marker1, 384);
  }

  for (uint32_t side = 0; side < 2; ++side) {
    const uint32_t badge = ItemAt(view_record, view::kSideBadge + 4 * side);
    const bool done = (flags & SideMask(side)) != 0;
    // Each pair of positions is symmetric about x 320: 120 and 520 when confirmed, otherwise -92
    // and 732, which lie beyond 0 and 640.
    SetScreenX(badge, done ? (side == 0 ? 120 : 520) : (side == 0 ? -92 : 732));
    if (forward) {
      SetScreenY(badge, 393);
      guest::WriteF32(badge + ui::field::kScale, kForwardBadgeScale);
    } else {
      SetScreenY(badge, 390);
    }
  }
  for (uint32_t side = 0; side < 2; ++side) {
    const uint8_t byte = guest::Read8(image::kPickBytes + (side == 0 ? e0 : e1));
    for (uint32_t k = 0; k < view::kPickItemsPerSide; ++k) {
      const uint32_t it =
          ItemAt(view_record, view::kPickItems + view::kSidePickItems * side + 4 * k);
      guest::Write32(it + ui::field::kScale,
                     guest::Read32(forward ? kForwardPickScale : kPickScale));
      guest::Write8(it + ui::field::kTexture, byte);
      SetScreenX(it, side == 0 ? 224 : 416);
      SetScreenY(it, forward ? 312 : 374);
    }
  }
  // Runs after the loop that places all pick items, because it moves the first item of a confirmed
  // side away from the common position given there.
  for (uint32_t side = 0; side < 2; ++side) {
    if ((flags & SideMask(side)) == 0) continue;
    const uint32_t first = ItemAt(view_record, view::kPickItems + view::kSidePickItems * side);
    SetScreenX(first, side == 0 ? 120 : 520);
    SetScreenY(first, 405);
  }
  for (uint32_t side = 0; side < 2; ++side) {
    SetScreenX(ItemAt(view_record, view::kRefusal + 4 * side), side == 0 ? 80 : 432);
    // Called for both sides, even one without a port, which passes 0xFFFFFFFF.
    guest::Call(ctx, sub_0005E730, {static_cast<uint32_t>(SidePort(view_record, side))},
                {.eax = view_record, .ecx = state_record});
  }
  for (uint32_t side = 0; side < 2; ++side) {
    const uint32_t it = ItemAt(view_record, view::kSidePanel + 4 * side);
    SetScreenX(it, side == 0 ? 32 : 512);
    // Mode 3 and mode 8 give both sides their own picture and mode 7 gives it to neither. In the
    // other modes the participation of port 0 decides for side 0 and that of port 1 for side 1.
    const bool own =
        mode == 3 ||
        (mode != 7 && (mode == 8 || (Participation(state_record, static_cast<int32_t>(side)) &
                                     take_part::kPlaying) != 0));
    if (own) {
      guest::Write32(it + ui::field::kText, guest::Read32(kSidePictures + 4 * side));
    } else {
      guest::Write32(it + ui::field::kText, guest::Read32(kGuestPicture));
      // The guest picture on side 0 replaces the x of 32 set above; side 1 stays at 512 with
      // either picture.
      if (side == 0) SetScreenX(it, 92);
    }
    // The flags are read afresh, so a confirmed bit changed by the calls above counts here.
    if ((Flags(view_record) & SideMask(side)) != 0) Hide(it);
  }

  // Sent after the last item is written, so a task that reacts to the message finds the finished
  // layout.
  BroadcastLaidOut(ctx, 0);
  // Brings esp back to the return address that guest::Return needs; from here on the Local offsets
  // are no longer valid.
  ctx.esp += frame::kBytes;
  ctx.eax = 0;
  guest::Return(ctx);
}

void MirrorAndFinish(X86Context& ctx, uint32_t side) {
  Mirror(ViewRecord(ctx), side);
  PanelAndFinish(ctx);
}

// From the top of the per-side loop: sides K..1, the mirror and the rest.
void SidesOn(X86Context& ctx) {
  const uint32_t view_record = ViewRecord(ctx);
  // Starts from the side in the frame; a value of 2 skips the loop and goes straight to the
  // mirror.
  for (uint32_t side = Local(ctx, frame::kSide); side < 2; ++side) {
    SetLocal(ctx, frame::kSide, side);
    // A side without a port shows nothing, as a confirmed side.
    if ((Flags(view_record) & SideMask(side)) != 0 || SidePort(view_record, side) < 0) {
      HideSide(view_record, side);
      continue;
    }
    PlaceMarkers(ctx, view_record, side, Local(ctx, frame::kRing));
    // Both sides walk the same ring from slot 0, each from its own cursor entry; the mirror below
    // is what sets them apart.
    SetLocal(ctx, frame::kWalkEntry, Local(ctx, side == 0 ? frame::kCursor0 : frame::kCursor1));
    SetLocal(ctx, frame::kWalkSlot, 0);
    SetLocal(ctx, frame::kWalked, 0);
    WalkOn(ctx);
  }
  // A forward layout mirrors side 1, the other layout side 0. This follows the loop because the
  // mirror works on positions already written.
  MirrorAndFinish(ctx, (Flags(view_record) & layout::kForward) != 0 ? 1 : 0);
}

}  // namespace

// The one entry that opens the frame; the arguments are read first because moving esp shifts their
// offsets. The other entries expect the frame to be open and filled.
GUEST_FUNCTION(00060B80) {
  const uint32_t state_record = guest::Arg(ctx, 0), view_record = guest::Arg(ctx, 1);
  ctx.esp -= frame::kBytes;
  if (!ChooseLayout(ctx, state_record, view_record)) return;
  SetLocal(ctx, frame::kSide, 0);
  SidesOn(ctx);
}

// Needs the side, the ring and both cursor entries in the frame; the walk words are set again for
// each side.
GUEST_FUNCTION(00060D4D) {
  SidesOn(ctx);
}

GUEST_FUNCTION(000612ED) {
  WalkOn(ctx);
  // The side just finished must be stepped over, or SidesOn would lay it out again. After side 1
  // this stores 2, and only the mirror and the panel work remain.
  SetLocal(ctx, frame::kSide, Local(ctx, frame::kSide) + 1);
  SidesOn(ctx);
}

// Needs the two cursor entries in the frame, as PanelAndFinish reads them; the loop words no
// longer matter.
GUEST_FUNCTION(0006182A) {
  MirrorAndFinish(ctx, 1);
}

GUEST_FUNCTION(0006191D) {
  MirrorAndFinish(ctx, 0);
}
