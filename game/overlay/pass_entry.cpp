// A pass entry: made on demand for one frame, it draws the first sprite of
// its PassRecord's own list once in every view slot it names, through that
// slot's camera, and its frame handler destroys it once it has drawn.
#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "game/overlay/no_room.h"
#include "game/overlay/overlay.h"
#include "game/overlay/pass_end.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::entries::Entry;
using game::render_device::view::kCurrent;

namespace {

constexpr uint32_t kPassDraw = 0xB6AD0, kPassFrame = 0xB6BE0, kPassFree = 0xB4B00;

uint32_t MakePass(X86Context& ctx, uint32_t layer, uint32_t priority, uint32_t phase,
                  uint32_t slot_id) {
  if (guest::Read32(kPassRecord) != 0) return 0;
  const uint32_t entry =
      guest::Call(ctx, sub_00027E60, {kDisplayEntryId, kDisplayList, kDisplayPriority});
  if (entry == 0) {
    LogNoRoom("a pass entry");
    return 0;
  }
  const uint32_t record = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kPassRecordBytes});
  if (record == 0) {
    LogNoRoom("a pass record");
    guest::Call(ctx, sub_00028000, {entry});
    return 0;
  }
  guest::Fill(record, 0, kPassRecordBytes);
  guest::Write32(record + pass::kSlotId, slot_id);
  guest::Write32(record + pass::kPhase, phase);
  guest::Write32(kPassRecord, record);
  guest::Call(ctx, sub_00028510, {entry, kPassRelease, kPassFree, record});
  guest::Call(ctx, sub_00027710, {entry, kPassDraw, layer, priority});
  guest::Call(ctx, sub_000283B0, {entry, kPassFrame, 0});
  return entry;
}

// The record's first sprite in one slot's view. An empty list draws
// nothing; the states are still set and dropped as for a sprite.
void DrawInSlot(X86Context& ctx, uint32_t record, uint32_t view) {
  guest::Call(ctx, sub_0006F2C0);
  guest::Write32(kSavedView, guest::Read32(kCurrent));
  guest::Call(ctx, sub_000B6960, {view});
  guest::Call(ctx, sub_000B29D0, {0});
  if (const uint32_t item = guest::Read32(record + pass::kHead))
    guest::Call(ctx, sub_000B5DC0, {view}, {.esi = item});
  EndOverlayPass(ctx);
  guest::Call(ctx, sub_0006F290);
  guest::Call(ctx, sub_000B6960, {guest::Read32(kSavedView)});
}

}  // namespace

// (layer, priority, phase, slot id) -> the entry, or 0 when a pass exists
// already or there was no room.
GUEST_FUNCTION(000B6C00) {
  ctx.eax =
      MakePass(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  guest::Return(ctx);
}

// (entry, phase)
GUEST_FUNCTION(000B6AD0) {
  const uint32_t record = Entry{guest::Arg(ctx, 0)}.cleanup_argument();
  if (guest::Arg(ctx, 1) != guest::Read32(record + pass::kPhase)) return guest::Return(ctx);
  const uint32_t wanted = guest::Read32(record + pass::kSlotId);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t slot = guest::Read32(kViewSlots + 4 * i);
    if (slot == 0) continue;
    const uint32_t id = guest::Read32(guest::Read32(slot + kSlotState) + slot_state::kId);
    if (wanted == pass::kEverySlot || wanted == id)
      DrawInSlot(ctx, record, guest::Read32(slot + kSlotView));
  }
  guest::At<uint32_t>(record + pass::kFlags) |= pass::kDrawn;
  guest::Return(ctx);
}

// (entry): once drawn, the entry goes, and its release frees the record.
GUEST_FUNCTION(000B6BE0) {
  const uint32_t entry = guest::Arg(ctx, 0);
  const uint32_t record = Entry{entry}.cleanup_argument();
  if ((guest::Read32(record + pass::kFlags) & pass::kDrawn) != 0)
    guest::Call(ctx, sub_00028000, {entry});
  guest::Return(ctx);
}
