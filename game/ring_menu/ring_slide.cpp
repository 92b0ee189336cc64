/*
 * Sends one side's visible entry items toward the slots of a position table: for each item it
 * writes the target words and frame counts first and calls Request last, leaving the current
 * position alone.
 */
#include "game/ring_menu/ring_slide.h"

#include "game/ring_menu/items.h"
#include "game/ring_menu/ring_menu_records.h"

namespace ring_menu {

void SlideRing(uint32_t state_record, uint32_t view_record, uint32_t side, uint32_t start,
               bool forward, uint32_t ring, bool mirrored, bool colour, uint32_t frames,
               uint32_t walked, uint32_t slot) {
  for (uint32_t n = walked; n < kEntries; ++n) {
    const int32_t raw = forward ? static_cast<int32_t>(start + n)
                                : static_cast<int32_t>(start) - static_cast<int32_t>(n);
    // The remainder of a negative number is negative, so 19 is added before the second one: start
    // 2 walking backward at n = 5 gives raw -3, then 16.
    const uint32_t e = static_cast<uint32_t>((raw % 19 + 19) % 19);
    if ((EntryCode(state_record, static_cast<int32_t>(e)) & kEntryHidden) != 0) continue;
    if (slot >= kEntries) break;
    const uint32_t it = SideItem(view_record, side, e), at = ring + kSlotBytes * slot;
    // Flipping the top bit changes only the float's sign.
    guest::Write32(it + ui::field::kTargetPositionX,
                   guest::Read32(at) ^ (mirrored ? 0x80000000u : 0));
    guest::Write32(it + ui::field::kTargetPositionY, guest::Read32(at + 4));
    guest::Write32(it + ui::field::kTargetPositionZ, guest::Read32(at + 8));
    guest::Write32(it + ui::field::kMoveFrames, frames);
    if (colour) {
      guest::Write32(it + ui::field::kTargetColour, guest::Read32(kRingShadeTable + 4 * slot));
      guest::Write32(it + ui::field::kFadeFrames, frames);
      Request(it, ui::channel::kShapeData | ui::channel::kFade);
    } else {
      Request(it, ui::channel::kShapeData);
    }
    ++slot;
  }
}

}  // namespace ring_menu
