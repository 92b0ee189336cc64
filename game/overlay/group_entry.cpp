// The primitive group's display entry: made once with the group record it
// owns, and either linked into the layered order list or drawn through the
// layer masks of the views that walk it (the normal pass at layer a, the
// view slots at layer b in the view the normal pass left behind).
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "game/render_device/camera_view.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

namespace {

constexpr uint32_t kReleaseTag = 226;
constexpr uint32_t kReleaseGroup = 0xB4D10;
constexpr uint32_t kDrawGroup = 0xB8360;
constexpr uint32_t kNormalLayer = 20, kViewSlotLayer = 60, kOrderPriority = 247;

uint32_t MakeGroup(X86Context& ctx) {
  const uint32_t entry =
      guest::Call(ctx, sub_00027E60, {kDisplayEntryId, kDisplayList, kDisplayPriority});
  if (entry == 0) {
    logx::Write(logx::kError, "overlay: no entry for the primitive group; it is left out");
    return 0;
  }
  const uint32_t g = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kPrimitiveGroupBytes});
  if (g == 0) {
    logx::Write(logx::kError, "overlay: no memory for the primitive group; it is left out");
    guest::Call(ctx, sub_00028000, {entry});
    return 0;
  }
  guest::Fill(g, 0, kPrimitiveGroupBytes);
  guest::Write32(kPrimitiveGroup, g);
  guest::Call(ctx, sub_00028510, {entry, kReleaseTag, kReleaseGroup, g});
  return entry;
}

}  // namespace

// (masked): the group and its entry, once.
GUEST_FUNCTION(000B85B0) {
  const uint32_t masked = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (guest::Read32(kPrimitiveGroup) != 0) return guest::Return(ctx);
  const uint32_t entry = MakeGroup(ctx);
  if (entry != 0) {
    if (masked != 0) {
      guest::Write32(kPrimitiveEntry, entry);
      guest::Write32(kPrimitiveLayerA, kNormalLayer);
      guest::Write32(kPrimitiveLayerB, kViewSlotLayer);
    } else {
      guest::Call(ctx, sub_00027710, {entry, kDrawGroup, kNormalLayer, kOrderPriority});
    }
    guest::Call(ctx, sub_000283B0, {entry, game::kEmptyRoutine, 0});
  }
  ctx.eax = entry;
  guest::Return(ctx);
}

// (entry): the group at the layers of the entry's 64-bit mask that are its
// own; in a view slot's pass, in the view the normal pass drew it in.
GUEST_FUNCTION(000B8670) {
  const uint32_t walker = guest::Arg(ctx, 0);
  const uint32_t entry = guest::Read32(kPrimitiveEntry), g = guest::Read32(kPrimitiveGroup);
  if (walker == 0 || entry == 0 || g == 0) return guest::Return(ctx);
  const uint64_t mask = game::entries::Entry{walker}.owner_data();
  for (uint32_t k = 0; k < 64; ++k) {
    if ((mask >> k & 1) == 0) continue;
    const bool view_slot = (guest::Read8(g + group::kBits) & group::kListB) != 0;
    if (!view_slot) {
      if (k != guest::Read32(kPrimitiveLayerA)) continue;
      guest::Call(ctx, sub_000B8360, {entry, kDrawPhase});
      guest::Write32(kPrimitiveView, guest::Call(ctx, sub_000135D0));
    } else {
      const uint32_t view = guest::Read32(kPrimitiveView);
      if (k != guest::Read32(kPrimitiveLayerB) || view == 0) continue;
      const uint32_t remembered = guest::Call(ctx, sub_000135D0);
      guest::Call(ctx, sub_000B6960, {view});
      guest::Call(ctx, sub_000B8360, {entry, kDrawPhase});
      guest::Call(ctx, sub_000B6960, {remembered});
    }
  }
  guest::Return(ctx);
}
