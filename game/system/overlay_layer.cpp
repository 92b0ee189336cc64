// The two-dimensional layer every mode draws over its scene: a camera view
// over the 640 x 480 screen, the text list, and the two debug panels that
// the debug display level allows.
#include "game/classes/class_registry.h"
#include "game/entries/entry_lists.h"
#include "game/files/load_queue.h"
#include "game/heap/game_heap.h"
#include "game/render_device/locals.h"
#include "game/system/frame.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"

using namespace game::system;
using game::render_device::Locals;

namespace {

// CameraView calls of the game renderer.
constexpr uint32_t kViewCreate = 0x135E0;        // () -> view
constexpr uint32_t kViewFlags = 0x135B0;         // (view, bits)
constexpr uint32_t kViewProjection = 0x13550;    // (view, kind)
constexpr uint32_t kViewportGet = 0x134A0;       // (view, out 16 bytes)
constexpr uint32_t kViewportWordsGet = 0x13430;  // (view, out 8 bytes)
constexpr uint32_t kViewportSet = 0x13520;       // (view, four floats)
constexpr uint32_t kViewportWordsSet = 0x13470;  // (view, four values)
constexpr uint32_t kEyeSet = 0x13360;            // (view, vector)
constexpr uint32_t kTargetSet = 0x13340;         // (view, vector)
constexpr uint32_t kView14070 = 0x14070;         // (view, value)
constexpr uint32_t kNearSet = 0x133F0;           // (view, float)
constexpr uint32_t kFarSet = 0x13420;            // (view, float)
constexpr uint32_t kKind3Set = 0x13580;          // (view, four floats)
constexpr uint32_t kViewApply = 0x143F0;         // (view)
// Batch primitives and the registered-object draw.
constexpr uint32_t kBatchMode = 0x28660;    // (a, b, c)
constexpr uint32_t kBatchAdd = 0x289A0;     // (callback)
constexpr uint32_t kBatchRemove = 0x289C0;  // (callback)
constexpr uint32_t kFadeStep = 0x28560;     // ()
constexpr uint32_t kBatchDraw = 0x28A10;    // ()
constexpr uint32_t kObjectsDraw = 0x13320;  // ()
constexpr uint32_t kHeapMapDraw = 0x7A2B0;  // GameHeapDrawMap(heap, x, y)
constexpr uint32_t kTextListEntries = 256;

constexpr uint32_t kSkipPanel1 = 1, kSkipPanel2 = 2, kSkipLayer = 4;

void Kind3(X86Context& ctx, uint32_t view, float a, float b, float c, float d) {
  guest::CallAddress(ctx, kKind3Set, {view, guest::F(a), guest::F(b), guest::F(c), guest::F(d)});
}

void ScreenView(X86Context& ctx, uint32_t view) {
  Kind3(ctx, view, 0.0f, 480.0f, 0.0f, 640.0f);
  guest::CallAddress(ctx, kViewApply, {view});
}

}  // namespace

GUEST_FUNCTION(00079350) {
  const uint32_t view = guest::CallAddress(ctx, kViewCreate);
  Locals locals(ctx, 64);
  const uint32_t viewport = locals.at(0), words = locals.at(16), vector = locals.at(32);
  guest::CallAddress(ctx, kViewFlags, {view, 0});
  guest::CallAddress(ctx, kViewProjection, {view, 3});
  guest::CallAddress(ctx, kViewportGet, {view, viewport});
  guest::CallAddress(ctx, kViewportWordsGet, {view, words});
  guest::CallAddress(ctx, kViewportSet,
                     {view, guest::F(0.0f), guest::F(640.0f), guest::F(0.0f), guest::F(480.0f)});
  guest::CallAddress(ctx, kViewportWordsSet, {view, 0, 640, 0, 480});
  const auto place = [&](uint32_t routine, float z) {
    guest::WriteF32(vector, 0.0f);
    guest::WriteF32(vector + 4, 0.0f);
    guest::WriteF32(vector + 8, z);
    guest::CallAddress(ctx, routine, {view, vector});
  };
  place(kEyeSet, 5000.0f);
  place(kTargetSet, 0.0f);
  guest::CallAddress(ctx, kView14070, {view, 0});
  guest::CallAddress(ctx, kNearSet, {view, guest::F(1.0f)});
  guest::CallAddress(ctx, kFarSet, {view, guest::F(10000.0f)});
  Kind3(ctx, view, 0.0f, 480.0f, 0.0f, 640.0f);
  ctx.eax = view;
  guest::Return(ctx);
}

GUEST_FUNCTION(00079440) {
  guest::Write32(kOverlayView, guest::Call(ctx, sub_00079350));
  guest::CallAddress(ctx, kBatchMode, {2, 1, 0});
  guest::CallAddress(ctx, kBatchAdd, {kMemoryBarsCallback});
  guest::CallAddress(ctx, kBatchAdd, {kFadeBatchCallback});
  guest::Call(ctx, sub_00075D80, {0, kTextListEntries});
  guest::Return(ctx);
}

// The view's count at +4 is not counted at 0xFFFF; it is released (class
// slots 2 and 3) when it was 0 or not counted. The word at 0x9A60E0 keeps
// naming it until the next set-up.
GUEST_FUNCTION(00079480) {
  guest::Call(ctx, sub_00075E30);
  guest::CallAddress(ctx, kBatchRemove, {kMemoryBarsCallback});
  guest::CallAddress(ctx, kBatchRemove, {kFadeBatchCallback});
  if (const uint32_t view = guest::Read32(kOverlayView)) {
    const uint16_t count = guest::Read16(view + 4);
    if (count != 0xFFFF) guest::Write16(view + 4, static_cast<uint16_t>(count - 1));
    if (count == 0xFFFF || count == 0) {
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
  uint32_t skip = flags;
  if ((guest::Read8(kDebugOptions) & kPanelsAllowed) == 0) skip |= kSkipPanel1 | kSkipPanel2;
  const int16_t level = static_cast<int16_t>(guest::Read16(kDebugLevel));
  if (level == 0) skip = flags | kSkipPanel1 | kSkipPanel2;
  if (level == 1) skip |= kSkipPanel2;
  if ((skip & kSkipPanel1) == 0) {
    Kind3(ctx, view, -445.0f, 35.0f, -20.0f, 620.0f);
    guest::CallAddress(ctx, kViewApply, {view});
    guest::CallAddress(ctx, kFadeStep);
    guest::CallAddress(ctx, kBatchDraw);
  }
  if ((skip & kSkipPanel2) == 0) {
    ScreenView(ctx, view);
    guest::CallAddress(ctx, kHeapMapDraw, {game::heap::kGameHeap, 20, 454});
  }
  if ((skip & kSkipLayer) == 0) {
    ScreenView(ctx, view);
    guest::Call(ctx, sub_000768C0);
    guest::CallAddress(ctx, kObjectsDraw);
  }
  guest::Return(ctx);
}
