// The initial layout of both rings when a port joins: the side that follows
// the joining port gets its full item set-up (pictures, tilts, colours,
// panel), the other side positions only; every item goes to its place over
// 40 frames, the forward layout is selected and both sides' settle counters
// and input delays start. (state, view, port) -> eax 0.
//
// Second entry points on the path with layout flag 0x2 set, each with the
// guest stack as the routine found it on entry (return address, then the
// three arguments) and running the rest of the routine:
//   0x6340A  side 1's marker loop: ecx = the marker (0..2)
//   0x6357D  side 1's ring walk: eax = entries walked, edx = the next slot's
//            x in RingTable1 (ebx and ebp its z and y)
//   0x6369A  side 0's marker loop: ecx = the marker
// Their other loop registers (request bits, spin and tilt values) are
// constants of the loop and are not read.
#include "game/ring_menu/items.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace ring_menu;

namespace {

constexpr uint32_t kFrames = 40;
constexpr uint32_t kMarkerSpacing = 0x142AA0;
constexpr float kSpin = 3.0f, kPanelScale = 0.75f;
constexpr uint32_t kPanelY = 0x1A40000, kPickY = 0x1380000;
constexpr uint32_t kPickX[] = {0xE00000, 0x1A00000};
constexpr uint32_t kRightEdge = 0x2800000;
constexpr uint32_t kFirstEntryBytes[] = {0x1010, 0x1313};
constexpr uint32_t kSidePictures = 0x14DC00;

struct Job {
  uint32_t state_record, view_record, t;
  uint32_t follower;  // the side that follows the joining port
};

uint32_t At(uint32_t view_record, uint32_t offset) {
  return guest::Read32(view_record + offset);
}
float SideX(uint32_t side, float x) {
  return side == 0 ? x : -x;
}
void Move(uint32_t it, uint32_t bits) {
  Request(it, bits);
  guest::Write32(it + ui::field::kMoveFrames, kFrames);
}
void Target(uint32_t it, float x, uint32_t slot) {
  guest::WriteF32(it + ui::field::kTargetPositionX, x);
  guest::Write32(it + ui::field::kTargetPositionY, guest::Read32(slot + 4));
  guest::Write32(it + ui::field::kTargetPositionZ, guest::Read32(slot + 8));
}
void Tilt(uint32_t it, uint32_t side) {
  guest::WriteF32(it + ui::field::kPositionX, side == 0 ? -9.5f : 9.5f);
  guest::WriteF32(it + ui::field::kPositionY, 4.5f);
  guest::WriteF32(it + ui::field::kPositionZ, -22.0f);
}

// One side's markers from marker `first` on, at slot 0. A single float
// subtraction or addition rounds the same at any precision.
void Markers(const Job& job, uint32_t side, uint32_t first) {
  const float x = SideX(side, guest::ReadF32(kRingTable1));
  const float k = guest::ReadF32(kMarkerSpacing);
  for (uint32_t m = first; m < 3; ++m) {
    const uint32_t it =
        At(job.view_record, view::kCentreMarker + view::kSideMarkers * side + 4 * m);
    if (side == job.follower) Tilt(it, side);
    if (m == 0) guest::WriteF32(it + ui::field::kSpin, side == 0 ? kSpin : -kSpin);
    Target(it, m == 0 ? x : m == 1 ? x - k : x + k, kRingTable1);
    Move(it, ui::channel::kShapeData);
  }
}

// One side's ring from entry `start`, from walk step `walked` and slot
// `slot` on.
void Ring(const Job& job, uint32_t side, uint32_t start, uint32_t walked, uint32_t slot) {
  const bool full = side == job.follower;
  for (uint32_t n = walked; n < kEntries; ++n) {
    const uint32_t e = (start + n) % kEntries;
    if ((EntryCode(job.state_record, static_cast<int32_t>(e)) & kEntryHidden) != 0) continue;
    if (slot >= kEntries) break;
    const uint32_t it = SideItem(job.view_record, side, e);
    const uint32_t at = kRingTable1 + kSlotBytes * slot;
    if (full) {
      guest::Write32(it + ui::field::kShapeArg2, guest::Read8(image::kEntryBytes + e) * 257u);
      Tilt(it, side);
      guest::Write32(it + ui::field::kColour, guest::Read32(kRingShadeTable + 4 * slot));
    }
    Target(it, SideX(side, guest::ReadF32(at)), at);
    Move(it, ui::channel::kShapeData);
    const bool first_entry_bytes = full ? (side == 1 && e == 0) : e == 0;
    if (first_entry_bytes)
      guest::Write32(it + ui::field::kShapeArg2, kFirstEntryBytes[side]);
    else
      guest::WriteF32(it + ui::field::kSpin, side == 0 ? kSpin : -kSpin);
    ++slot;
  }
}

uint32_t PickItem(const Job& job, uint32_t side) {
  const uint32_t picks = guest::Read32(PortWord(job.state_record, state::kPickCount, job.t));
  return At(job.view_record, view::kPickItems + view::kSidePickItems * side + 4 * picks);
}

void PanelScale(const Job& job, uint32_t side) {
  const uint32_t it = At(job.view_record, view::kSideBadge + 4 * side);
  guest::Write32(it + ui::field::kY, kPanelY);
  guest::WriteF32(it + ui::field::kScale, kPanelScale);
}

uint32_t RandomFlag(uint32_t side) {
  return side == 0 ? layout::kRandomCursor0 : layout::kRandomCursor1;
}

// Edge panel or cursor marker of the follower: slides in from the edge.
void FromEdge(uint32_t it, uint32_t side) {
  const uint32_t width = guest::Read32(it + ui::field::kWidth) << 16;
  guest::Write32(it + ui::field::kX, side == 0 ? 0u - width : kRightEdge - width);
  guest::Write32(it + ui::field::kTargetX, side == 0 ? 0u : kRightEdge);
  guest::Write32(it + ui::field::kTargetY, guest::Read32(it + ui::field::kY));
  Move(it, ui::channel::kMove);
}

// Steps 8 to 13, then the routine's end.
void Rest(X86Context& ctx, const Job& job) {
  const uint32_t side = job.follower, view_record = job.view_record;
  const uint32_t c = guest::Read32(PortWord(job.state_record, state::kCursor, job.t));
  const bool random = (guest::Read32(view_record + view::kLayout) & RandomFlag(side)) != 0;
  FromEdge(At(view_record, side == 0 ? view::kPanelLeft : view::kPanelRight), side);
  const uint32_t marker = At(view_record, side == 0 ? view::kCursorMarker0 : view::kCursorMarker1);
  const uint8_t byte = guest::Read8(image::kMarkerBytes + c);
  guest::Write8(marker + ui::field::kTexture, byte);
  guest::Write8(marker + ui::field::kPalette, byte);
  FromEdge(marker, side);
  if (side == 1 && random) {
    guest::Write8(marker + ui::field::kTexture, 17);
    guest::Write8(marker + ui::field::kPalette, 17);
    SetSize100(marker, 256);
    guest::Write32(marker + ui::field::kX, kRightEdge);
    guest::Write32(marker + ui::field::kTargetX, 0x1800000);
  }
  PanelScale(job, side);
  const uint32_t pick = PickItem(job, side);
  guest::Write8(pick + ui::field::kTexture, guest::Read8(image::kPickBytes + c));
  guest::Write32(pick + ui::field::kX, kPickX[side]);
  guest::Write32(pick + ui::field::kY, kPickY);
  guest::Write32(pick + ui::field::kColour, 0);
  guest::Write32(pick + ui::field::kTargetColour, 0xFFFFFFFF);
  guest::WriteF32(pick + ui::field::kScale, kPanelScale);
  guest::Write32(pick + ui::field::kFadeFrames, kFrames);
  Request(pick, ui::channel::kFade);
  const uint32_t picture = At(view_record, view::kSidePanel + 4 * side);
  guest::Write32(picture + ui::field::kTargetY, guest::Read32(picture + ui::field::kY));
  guest::Write32(picture + ui::field::kX, side == 0 ? 0xFF900000 : kRightEdge);
  guest::Write32(picture + ui::field::kTargetX, side == 0 ? 0x200000 : 0x2000000);
  guest::Write32(picture + ui::field::kText, guest::Read32(kSidePictures + 4 * side));
  Move(picture, ui::channel::kMove);

  const uint32_t flags = guest::Read32(view_record + view::kLayout);
  BroadcastLaidOut(ctx, (flags & layout::kOtherFirst) != 0 ? 2 : 3);
  guest::Write32(view_record + view::kLayout,
                 guest::Read32(view_record + view::kLayout) | layout::kForward);
  for (uint32_t w = 0; w < 4; ++w) SetInt(view_record + view::kCounters + 4 * w, kFrames);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Step 6 on: the follower's markers from `first`, its ring and the rest.
void FollowerFrom(X86Context& ctx, const Job& job, uint32_t first) {
  Markers(job, job.follower, first);
  Ring(job, job.follower, guest::Read32(PortWord(job.state_record, state::kCursor, job.t)), 0, 0);
  Rest(ctx, job);
}

// Steps 4 and 5, then the follower.
void OtherPanelOn(X86Context& ctx, const Job& job) {
  const uint32_t other = 1 - job.follower;
  PanelScale(job, other);
  const uint32_t pick = PickItem(job, other);
  guest::WriteF32(pick + ui::field::kTargetScale, kPanelScale);
  guest::Write32(pick + ui::field::kTargetX, kPickX[other]);
  guest::Write32(pick + ui::field::kTargetY, kPickY);
  guest::Write32(pick + ui::field::kScaleFrames, kFrames);
  Move(pick, (ui::channel::kScale | ui::channel::kMove));
  const uint32_t c = guest::Read32(PortWord(job.state_record, state::kCursor, job.t));
  const uint32_t at = job.view_record + view::kLayout;
  const bool random = EntryCode(job.state_record, static_cast<int32_t>(c)) == 0;
  const uint32_t flag = RandomFlag(job.follower);
  guest::Write32(at, random ? guest::Read32(at) | flag : guest::Read32(at) & ~flag);
  FollowerFrom(ctx, job, 0);
}

// The start entry of the side laid out first: its owner's cursor, entry 5
// shown as entry 17.
uint32_t OtherStart(const Job& job) {
  const uint32_t other = 1 - job.follower;
  const int32_t owner = Int(job.view_record + view::kSidePort + 4 * other);
  if (owner < 0 || owner >= static_cast<int32_t>(kPorts)) return 0;
  const int32_t c = Int(PortWord(job.state_record, state::kCursor, static_cast<uint32_t>(owner)));
  return c == 5 ? 17 : static_cast<uint32_t>(c) % kEntries;
}

Job JobOf(const X86Context& ctx) {
  const uint32_t view_record = guest::Arg(ctx, 1);
  const bool other_first = (guest::Read32(view_record + view::kLayout) & layout::kOtherFirst) != 0;
  return {guest::Arg(ctx, 0), view_record, guest::Arg(ctx, 2) & 3, other_first ? 0u : 1u};
}

}  // namespace

GUEST_FUNCTION(000633C0) {
  const Job job = JobOf(ctx);
  const uint32_t other = 1 - job.follower;
  Markers(job, other, 0);
  Ring(job, other, OtherStart(job), 0, 0);
  OtherPanelOn(ctx, job);
}

GUEST_FUNCTION(0006340A) {
  Job job = JobOf(ctx);
  job.follower = 0;
  Markers(job, 1, ctx.ecx);
  Ring(job, 1, OtherStart(job), 0, 0);
  OtherPanelOn(ctx, job);
}

GUEST_FUNCTION(0006357D) {
  Job job = JobOf(ctx);
  job.follower = 0;
  Ring(job, 1, OtherStart(job), ctx.eax, (ctx.edx - kRingTable1) / kSlotBytes);
  OtherPanelOn(ctx, job);
}

GUEST_FUNCTION(0006369A) {
  Job job = JobOf(ctx);
  job.follower = 0;
  FollowerFrom(ctx, job, ctx.ecx);
}
