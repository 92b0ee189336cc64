// The overlay flags word and the teardown that gives the overlay's memory
// back: the frame pool, the registry arrays, the display entries with their
// lists, the view slots, the fade, and the overlay-mode buffers unless bit 8
// keeps them.
#include "game/display_record/display_record.h"
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::heap::kGameHeap;

namespace {

constexpr uint32_t kLowBits = 0x3F;
constexpr uint32_t kFadeEnd = 2;

void FreeIfSet(X86Context& ctx, uint32_t word) {
  if (const uint32_t block = guest::Read32(word)) {
    guest::Call(ctx, sub_00079FA0, {kGameHeap, block});
  }
}

// Frees the overlay-mode buffers and leaves overlay mode, unless the flags
// keep them; true when they were kept.
bool ReleaseBuffers(X86Context& ctx) {
  const uint32_t flags = guest::Read32(kOverlayFlags);
  if ((flags & kKeepBuffers) != 0) return true;
  for (uint32_t i = 0; i < 2; ++i) {
    FreeIfSet(ctx, kOverlayBuffers + 4 * i);
    guest::Write32(kOverlayBuffers + 4 * i, 0);
  }
  guest::Write32(kOverlayFlags, flags & ~kOverlayModeBits);
  return false;
}

}  // namespace

// (flags) -> the old bits 0..5, which are kept; every higher bit comes from
// the argument.
GUEST_FUNCTION(000B5750) {
  const uint32_t old = guest::Read32(kOverlayFlags);
  guest::Write32(kOverlayFlags, (guest::Arg(ctx, 0) & ~kLowBits) | (old & kLowBits));
  ctx.eax = old & kLowBits;
  guest::Return(ctx);
}

GUEST_FUNCTION(000B57F0) {
  ctx.eax = ReleaseBuffers(ctx) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000B5AF0) {
  FreeIfSet(ctx, kPoolBase);
  FreeIfSet(ctx, kRegistry + registry::kValues);
  for (uint32_t word : {kPoolBase, kPoolTop, kPoolUsed, kPoolCount}) guest::Write32(word, 0);
  FreeIfSet(ctx, kRegistry + registry::kIds);
  guest::Write16(kRegistry + registry::kCapacity, 0);
  guest::Write16(kRegistry + registry::kCount, 0);
  guest::Write32(kRegistry + registry::kValues, 0);
  guest::Write32(kRegistry + registry::kIds, 0);
  guest::Fill(kOverlayWordsFirst, 0, kStreamCurrent + 4 - kOverlayWordsFirst);
  guest::Call(ctx, sub_000C04A0, {kDisplayEntryId});
  guest::Call(ctx, sub_000C04A0, {kOverlayEntryId});
  guest::Fill(kViewSlots, 0, 16);
  guest::Call(ctx, sub_000C0680, {kFadeEnd});
  guest::Call(ctx, sub_000C0710);
  ReleaseBuffers(ctx);
  guest::Return(ctx);
}
