// The two-dimensional layer every mode draws over its scene: a camera view
// over the 640 x 480 screen, the text list, and the two debug panels that
// the debug display level allows.
#include "game/classes/class_registry.h"
#include "game/draw_lists/draw_list.h"
#include "game/entries/entry_lists.h"
#include "game/files/load_queue.h"
#include "game/heap/game_heap.h"
#include "game/primitives/primitives.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/system/frame.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

using namespace game::system;
using game::render_device::Locals;

namespace {

constexpr uint32_t kTextListEntries = 256;

// Bits of the argument of sub_000794E0. A set bit leaves that part out, so the frame begin's 0
// asks for whatever the debug settings allow.
constexpr uint32_t kSkipPanel1 = 1, kSkipPanel2 = 2, kSkipLayer = 4;

// The 480 pair goes before the 640 pair here, the reverse of the order that sub_00013520 and
// sub_00013470 are given in the view's set-up.
void Kind3(X86Context& ctx, uint32_t view, float a, float b, float c, float d) {
  guest::Call(ctx, sub_00013580, {view, guest::F(a), guest::F(b), guest::F(c), guest::F(d)});
}

// Puts the window back to the full screen before drawing, since the first panel moves it on the
// same view.
void ScreenView(X86Context& ctx, uint32_t view) {
  Kind3(ctx, view, 0.0f, 480.0f, 0.0f, 640.0f);
  guest::Call(ctx, sub_000143F0, {view});
}

}  // namespace

// Builds the view and hands it to the caller in eax. The three local blocks are scratch for the
// calls below and end with this function.
GUEST_FUNCTION(00079350) {
  const uint32_t view = guest::Call(ctx, sub_000135E0);
  Locals locals(ctx, 64);
  const uint32_t viewport = locals.at(0), words = locals.at(16), vector = locals.at(32);
  guest::Call(ctx, sub_000135B0, {view, 0});
  guest::Call(ctx, sub_00013550, {view, 3});
  guest::Call(ctx, sub_000134A0, {view, viewport});
  guest::Call(ctx, sub_00013430, {view, words});
  guest::Call(ctx, sub_00013520,
              {view, guest::F(0.0f), guest::F(640.0f), guest::F(0.0f), guest::F(480.0f)});
  guest::Call(ctx, sub_00013470, {view, 0, 640, 0, 480});
  // Both calls share one scratch vector, so it is written in full before each of them: (0, 0,
  // 5000) first, then the origin.
  const auto place = [&](X86Function routine, float z) {
    guest::WriteF32(vector, 0.0f);
    guest::WriteF32(vector + 4, 0.0f);
    guest::WriteF32(vector + 8, z);
    guest::Call(ctx, routine, {view, vector});
  };
  place(sub_00013360, 5000.0f);
  place(sub_00013340, 0.0f);
  guest::Call(ctx, sub_00014070, {view, 0});
  guest::Call(ctx, sub_000133F0, {view, guest::F(1.0f)});
  guest::Call(ctx, sub_00013420, {view, guest::F(10000.0f)});
  Kind3(ctx, view, 0.0f, 480.0f, 0.0f, 640.0f);
  ctx.eax = view;
  guest::Return(ctx);
}

// The view word is overwritten without a look at its old value, so a set-up that follows another
// needs sub_00079480 in between, or the earlier view can no longer be released through it.
GUEST_FUNCTION(00079440) {
  guest::Write32(kOverlayView, guest::Call(ctx, sub_00079350));
  guest::Call(ctx, sub_00028660, {2, 1, 0});
  guest::Call(ctx, sub_000289A0, {kMemoryBarsCallback});
  guest::Call(ctx, sub_000289A0, {kFadeBatchCallback});
  guest::Call(ctx, sub_00075D80, {0, kTextListEntries});
  guest::Return(ctx);
}

// The view's count at +4 is not counted at 0xFFFF; it is released (class
// slots 2 and 3) when it was 0 or not counted. The word at 0x9A60E0 keeps
// naming it until the next set-up.
GUEST_FUNCTION(00079480) {
  guest::Call(ctx, sub_00075E30);
  guest::Call(ctx, sub_000289C0, {kMemoryBarsCallback});
  guest::Call(ctx, sub_000289C0, {kFadeBatchCallback});
  if (const uint32_t view = guest::Read32(kOverlayView)) {
    // The test below uses the count from before the decrement. A count of 1 becomes 0 and the view
    // stays; a count of 0 becomes 0xFFFF and the view is released.
    const uint16_t count = guest::Read16(view + 4);
    if (count != 0xFFFF) guest::Write16(view + 4, static_cast<uint16_t>(count - 1));
    if (count == 0xFFFF || count == 0) {
      // The class word is read once, before the first call, so finding the delete slot does not
      // depend on what the release leaves in the view.
      const game::classes::Descriptor cls{guest::Read32(view)};
      guest::CallAddress(ctx, cls.slot(game::classes::kRelease), {view});
      guest::CallAddress(ctx, cls.slot(game::classes::kDelete), {view});
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000794E0) {
  const uint32_t flags = guest::Arg(ctx, 0);
  const uint32_t view = guest::Read32(kOverlayView);
  if (guest::Read8(kGameFlags) & 1)
    guest::Call(ctx, sub_00076DA0);
  else
    guest::Call(ctx, sub_00027460);
  // The debug settings can only add skip bits, never remove the caller's. With flags 0 and panels
  // allowed, level 0 gives 3 (layer only), level 1 gives 2 (first panel and layer) and level 2
  // gives 0 (everything).
  uint32_t skip = flags;
  if ((guest::Read8(kDebugOptions) & kPanelsAllowed) == 0) skip |= kSkipPanel1 | kSkipPanel2;
  const int16_t level = static_cast<int16_t>(guest::Read16(kDebugLevel));
  if (level == 0) skip = flags | kSkipPanel1 | kSkipPanel2;
  if (level == 1) skip |= kSkipPanel2;
  if ((skip & kSkipPanel1) == 0) {
    // The window is still 480 by 640 (35 + 445 and 620 + 20), so the scale stays that of the
    // screen and only the origin moves.
    Kind3(ctx, view, -445.0f, 35.0f, -20.0f, 620.0f);
    guest::Call(ctx, sub_000143F0, {view});
    guest::Call(ctx, sub_00028560);
    guest::Call(ctx, sub_00028A10);
  }
  if ((skip & kSkipPanel2) == 0) {
    ScreenView(ctx, view);
    guest::Call(ctx, sub_0007A2B0, {game::heap::kGameHeap, 20, 454});
  }
  if ((skip & kSkipLayer) == 0) {
    // Set again even after the second panel, because either panel may have been skipped and the
    // first leaves its shifted window behind.
    ScreenView(ctx, view);
    guest::Call(ctx, sub_000768C0);
    guest::Call(ctx, sub_00013320);
  }
  guest::Return(ctx);
}
