// The current list's flags as the player changes them, and the font slot
// selection. Leaving the page font (bits 4 and 5) rebinds the list's cell
// font slot, whose texture the page font had displaced.
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

namespace {

constexpr uint32_t kPageFontBits = 0x30;

void SetFlags(X86Context& ctx, uint32_t value) {
  const uint32_t list = guest::Read32(kStreamCurrent);
  if (list == 0) return;
  const uint32_t old = guest::Read32(list + stream::kFlags);
  guest::Write32(list + stream::kFlags, value);
  if ((old & kPageFontBits) != 0 && (value & kPageFontBits) == 0)
    guest::Call(ctx, sub_000B6440, {guest::Read8(list + stream::kFontSlot)});
}

}  // namespace

// (slot): slots above 1 are slot 0.
GUEST_FUNCTION(000B6440) {
  const uint32_t list = guest::Read32(kStreamCurrent);
  if (list != 0) {
    const uint32_t slot = guest::Arg(ctx, 0) < 2 ? guest::Arg(ctx, 0) : 0;
    guest::Write8(list + stream::kFontSlot, static_cast<uint8_t>(slot));
    guest::Call(ctx, sub_000B5C20,
                {guest::Read32(kFontSlotTextures + 4 * slot), 0, guest::Read8(list + stream::kPage),
                 guest::Read8(list + stream::kTexture), guest::Read8(list + stream::kPalette)});
    guest::Write32(kFontPageBound, 0);
  }
  guest::Return(ctx);
}

// (value)
GUEST_FUNCTION(000B92F0) {
  SetFlags(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (mask)
GUEST_FUNCTION(000B9320) {
  const uint32_t list = guest::Read32(kStreamCurrent);
  if (list != 0) SetFlags(ctx, guest::Read32(list + stream::kFlags) & guest::Arg(ctx, 0));
  guest::Return(ctx);
}
