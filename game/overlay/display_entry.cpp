// The default list's entry draws, in phase 2, sprite layers 0 to 4, then
// the list itself, then layers 5 to 7, through the current camera view.
#include "game/entries/entry_lists.h"
#include "game/overlay/overlay.h"
#include "game/overlay/pass_end.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;
using game::entries::Entry;
using game::render_device::view::kCurrent;

namespace {

constexpr uint32_t kLayersUnderList = 5;

void DrawLayer(X86Context& ctx, uint32_t layer) {
  for (uint32_t item = guest::Read32(kLayerHeads + 4 * layer); item != 0;) {
    const uint32_t next = guest::Read32(item + sprite::kNext);
    guest::Call(ctx, sub_000B5DC0, {guest::Read32(kCurrent)}, {.esi = item});
    item = next;
  }
}

void DrawLayersAndList(X86Context& ctx, uint32_t entry) {
  for (uint32_t layer = 0; layer < kLayers; ++layer) {
    if (layer == kLayersUnderList) {
      guest::Call(ctx, sub_000B9F60, {}, {.eax = entry});
      guest::Call(ctx, sub_000B29D0, {0});
    }
    DrawLayer(ctx, layer);
  }
  EndOverlayPass(ctx);
}

}  // namespace

// (entry, phase): draws in phase 2 only.
GUEST_FUNCTION(000B9FC0) {
  const uint32_t entry = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) == kDrawPhase) {
    guest::Call(ctx, sub_000B29D0, {0});
    DrawLayersAndList(ctx, entry);
  }
  guest::Return(ctx);
}

// The same entry's draw entered at its layer loop: no phase test and no
// opening render states.
GUEST_FUNCTION(000B9FFD) {
  DrawLayersAndList(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// eax entry: plays its list from the start up to the closing 0, one op at a
// time through the current view.
GUEST_FUNCTION(000B9F60) {
  const uint32_t list = Entry{ctx.eax}.cleanup_argument();
  uint32_t at = guest::Read32(list + stream::kStart);
  if (at != 0) {
    guest::Call(ctx, sub_000B29D0, {0});
    guest::Call(ctx, sub_000B6440, {guest::Read8(list + stream::kFontSlot)});
    guest::Call(ctx, sub_000B2B70, {kDefaultPassMode, 0xFFFFFFFF});
    while (guest::Read8(at) != 0) {
      const uint32_t next =
          guest::Call(ctx, sub_000B9360, {list, 0}, {.eax = guest::Read32(kCurrent), .ecx = at});
      // An op the image's table sends to the end case stops the list there.
      if (next == at) break;
      at = next;
    }
  }
  guest::Return(ctx);
}
