// The draw handlers of the viewer's scene. The overlay and grid handlers set
// up render state around calls of the empty routine, so they draw nothing of
// their own; the state they leave is what the broadcast at their end resets.
#include "game/draw_lists/draw_list.h"
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/entry_kinds.h"
#include "game/scene/scene_walks.h"
#include "game/scene/viewer/viewer.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::viewer;

namespace {

constexpr uint32_t kOverlayStageValue = 0x9607C4;

// The view's matrix, handed to the vertex-shader constants through a local.
void ViewConstants(X86Context& ctx, uint32_t view) {
  const game::render_device::Locals m(ctx, 48);
  guest::Call(ctx, sub_00014600, {view, m.at()});
  guest::Call(ctx, sub_00035360, {m.at(), 0});
}

void Empty(X86Context& ctx, int times) {
  for (int i = 0; i < times; ++i) guest::Call(ctx, sub_0005A1F0, {0, 0, 0, 0});
}

}  // namespace

GUEST_FUNCTION(0009E910) {
  const uint32_t entry = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  if (guest::Call(ctx, sub_000143F0, {guest::Read32(entry + kEntryObject)}) != 0) {
    guest::Call(ctx, sub_000273A0, {entry, 7});
    guest::Call(ctx, sub_00013320);
    guest::Call(ctx, sub_000AB350, {entry});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0009ECB0) {
  const uint32_t entry = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_000354A0, {1, 0x201, 1});
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 1, 0x1500});
  const uint32_t mask = guest::Call(ctx, sub_00027390, {guest::Arg(ctx, 1)});
  guest::Call(ctx, sub_00018F70, {guest::Read32(entry + kEntryObject), 0, mask, 0});
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  guest::Return(ctx);
}

GUEST_FUNCTION(0009E950) {
  const uint32_t view = guest::Call(ctx, sub_000135D0);
  guest::Call(ctx, sub_00035380, {1});
  guest::Call(ctx, sub_00035750, {4, guest::Read32(kOverlayStageValue)});
  guest::Call(ctx, sub_000354A0, {0, 0x207, 0});
  guest::Call(ctx, sub_00035410, {0x8006, 0x302, 0x304, 0x1505});
  ViewConstants(ctx, view);
  guest::Call(ctx, sub_000356C0, {12, 0});
  guest::Call(ctx, sub_000356F0, {12, 0});
  Empty(ctx, 16);
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  guest::Return(ctx);
}

GUEST_FUNCTION(0009EA90) {
  guest::Call(ctx, sub_000354A0, {1, 0x201, 1});
  guest::Call(ctx, sub_00035410, {0, 0, 0, 0x1500});
  ViewConstants(ctx, guest::Call(ctx, sub_000135D0));
  guest::Call(ctx, sub_000356C0, {6, 0});
  // The grid's 21 lines are stepped through but never drawn: nothing to do.
  Empty(ctx, 11);
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  guest::Return(ctx);
}
