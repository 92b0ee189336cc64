// Three small drivers of the ring menu's step that only animate items: the
// option page's preparation once the ports are done, the random-pick
// display (a new random candidate in the side's pick item every frame while
// its cursor is on the random entry) and the flashing entry-18 slots, which
// cycle through the pictures of the identities not yet enabled.
//
// Second entry point 0x67D58, the head of the flashing slots' loop: the
// guest stack as the routine found it on entry (return address, then state,
// view and word), ecx = view, eax = address of the slot's state word, edi =
// address of the slot's item word, esi = the slot's byte offset (0 or 4),
// ebx = 4, ebp = 30; it runs the slots from that one on and the routine's
// end.
#include "game/random/lcg_random.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/option_lines.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace ring_menu;

namespace {

constexpr uint32_t kPageBytes = 0x144340, kPagePictures = 0x14DC0C, kPortPictures = 0x14DC38;
constexpr uint32_t kKindBytes = 0x14434C, kHoldCounters = 0x9A5BCC;
constexpr uint32_t kEntry18Item = 72;  // + 76 k
constexpr uint32_t kSlotState = view::kCounters + 24, kSlotKind = view::kCounters + 32;
constexpr uint32_t kKindBits[] = {0x4, 0x8, 0x1, 0x2, 0x10};
constexpr uint32_t kKinds = 5;
constexpr uint32_t kFlashBlocks[] = {0x67D82, 0x67D9D, 0x67E29, 0x67E42};
constexpr guest::JumpTable kFlashCases{"ring menu flashing slot", 0x67E88, kFlashBlocks};
constexpr uint32_t kFadeFrames = 30, kHoldFrames = 10;

bool Eligible(uint32_t state_record, uint32_t side, int32_t j) {
  const uint32_t code = EntryCode(state_record, j);
  const uint32_t identity = code & kIdentityMask;
  if (identity == kRandomIdentity || (code & kEntryHidden) != 0) return false;
  if (side == 0 && identity == kNeverRandom) return false;
  const int32_t picks = Int(PortWord(state_record, state::kPickCount, side));
  for (int32_t n = 0; n < picks && n < static_cast<int32_t>(state::kPicksPerPort); ++n)
    if (Int(state_record + state::kPickEntries + state::kPickRow * side +
            4 * static_cast<uint32_t>(n)) == j)
      return false;
  return true;
}

void RandomCandidate(X86Context& ctx, uint32_t state_record, uint32_t view_record, uint32_t side) {
  const int32_t n = Int(state_record + state::kEntryCount);
  // With nothing eligible the game would walk for ever; the item stays.
  bool any = false;
  for (int32_t j = 0; j < n && !any; ++j) any = Eligible(state_record, side, j);
  if (!any) return;
  const uint32_t r = guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
  const int32_t steps = static_cast<int32_t>((static_cast<int64_t>(n - 1) * r) >> 16) + 1;
  int32_t j = 0;
  for (int32_t c = 0;; j = j + 1 >= n ? 0 : j + 1) {
    if (!Eligible(state_record, side, j)) continue;
    if (c == steps) break;
    ++c;
  }
  const uint32_t picks = guest::Read32(PortWord(state_record, state::kPickCount, side));
  // A side has five pick items; past them (a saved limit above five) the
  // items are the other side's.
  if (picks >= view::kPickItemsPerSide) return;
  const uint32_t it =
      guest::Read32(view_record + view::kPickItems + view::kSidePickItems * side + 4 * picks);
  guest::Write8(it + ui::field::kTexture,
                guest::Read8(image::kPickBytes + static_cast<uint32_t>(j)));
}

// The slots from `first` on; false when an unknown block took over.
bool FlashFrom(X86Context& ctx, uint32_t view_record, uint32_t first) {
  const uint32_t flags = guest::Read32(view_record + view::kLayout);
  for (uint32_t k = first; k < 2; ++k) {
    const uint32_t s_at = view_record + kSlotState + 4 * k;
    const uint32_t s = guest::Read32(s_at);
    if ((flags & (k == 0 ? layout::kFlashing0 : layout::kFlashing1)) == 0 || s > 3) continue;
    const uint32_t it = guest::Read32(view_record + kEntry18Item + view::kSideItems * k);
    const bool fading = (guest::Read32(it + ui::field::kChannels) & ui::channel::kFade) != 0;
    const uint32_t hold_at = kHoldCounters + 4 * k;
    switch (kFlashCases.Case(s)) {
      case 0:
        Request(it, ui::channel::kFade);
        guest::Write32(it + ui::field::kTargetColour, 0xFFFFFF10);
        guest::Write32(it + ui::field::kFadeFrames, kFadeFrames);
        guest::Write32(s_at, s + 1);
        break;
      case 1: {
        if (fading) break;
        const uint32_t kind_at = view_record + kSlotKind + 4 * k;
        uint32_t kind = guest::Read32(kind_at);
        // Step past every enabled kind; with all five enabled the search
        // stops after one turn, back on the kind it started from.
        for (uint32_t turn = 0; turn < kKinds; ++turn) {
          kind = kind + 1 >= kKinds ? 0 : kind + 1;
          if ((guest::Read8(kEnableBits) & kKindBits[kind]) == 0) break;
        }
        guest::Write32(kind_at, kind);
        guest::Write32(it + ui::field::kShapeArg2, guest::Read8(kKindBytes + kind) * 257u);
        Request(it, ui::channel::kFade);
        guest::Write32(it + ui::field::kTargetColour, 0xFFFFFFFF);
        guest::Write32(it + ui::field::kFadeFrames, kFadeFrames);
        guest::Write32(s_at, s + 1);
        break;
      }
      case 2:
        if (fading) break;
        guest::Write32(hold_at, kHoldFrames);
        guest::Write32(s_at, 3);
        break;
      case 3:
        if (guest::Read32(hold_at) != 0)
          guest::Write32(hold_at, guest::Read32(hold_at) - 1);
        else
          guest::Write32(s_at, 0);
        break;
      default:
        kFlashCases.Jump(ctx, s);
        return false;
    }
  }
  BroadcastLaidOut(ctx, 12);
  return true;
}

}  // namespace

// Option page preparation: esi = state, edi = view -> eax 0.
GUEST_FUNCTION(000678A0) {
  const uint32_t state_record = ctx.esi, view_record = ctx.edi;
  uint32_t k = 0;
  if ((guest::Read32(view_record + view::kLayout) & layout::kForward) != 0) {
    k = guest::Read32(state_record + state::kCurrentPage);
    const uint8_t byte = guest::Read8(kPageBytes + k);
    for (uint32_t c = 0; c < 2; ++c) {
      const uint32_t it = guest::Read32(view_record + view::kPageCaption0 + 4 * c);
      guest::Write8(it + ui::field::kTexture, byte);
      guest::Write8(it + ui::field::kPalette, byte);
      guest::Write32(it + ui::field::kY, 0xA00000);
      guest::Write32(it + ui::field::kX, c == 0 ? 0x1400000 : 0x3C00000);
    }
  } else {
    guest::Write32(state_record + state::kCurrentPage, 0);
  }
  guest::Write32(guest::Read32(view_record + view::kPagePicture) + ui::field::kText,
                 guest::Read32(kPagePictures + 4 * k));
  guest::Write32(
      guest::Read32(view_record + view::kDrivingPortItem) + ui::field::kText,
      guest::Read32(kPortPictures + 4 * guest::Read32(state_record + state::kDrivingPort)));
  for (uint32_t n = 10; n <= 14; ++n)
    guest::Call(ctx, sub_0005F0B0, {state_record, n}, {.edx = view_record});
  SetInt(view_record + view::kCounters + 8, 40);
  BroadcastLaidOut(ctx, 5);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Random-pick display: ebx = state, [esp+4] = view -> eax 0.
GUEST_FUNCTION(00067BC0) {
  const uint32_t state_record = ctx.ebx, view_record = guest::Arg(ctx, 0);
  const uint8_t flags = guest::Read8(view_record + view::kLayout);
  if ((flags & layout::kRandomCursor0) != 0) RandomCandidate(ctx, state_record, view_record, 0);
  if ((flags & layout::kRandomCursor1) != 0) RandomCandidate(ctx, state_record, view_record, 1);
  BroadcastLaidOut(ctx, 9);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Flashing slots: [esp+8] = view -> eax 0.
GUEST_FUNCTION(00067D20) {
  if (!FlashFrom(ctx, guest::Arg(ctx, 1), 0)) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00067D58) {
  if (!FlashFrom(ctx, ctx.ecx, ctx.esi / 4)) return;
  ctx.eax = 0;
  guest::Return(ctx);
}
