// The draw handlers of the viewer's scene. The overlay and grid handlers set
// up render state around calls of the empty routine, so they draw nothing of
// their own; the state they leave is what the broadcast at their end resets.
#include "game/render_device/locals.h"
#include "game/scene/viewer/viewer.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::viewer;

namespace {

constexpr uint32_t kOverlayStageValue = 0x9607C4;

// The view's matrix, handed to the vertex-shader constants through a local.
void ViewConstants(X86Context& ctx, uint32_t view) {
  const game::render_device::Locals m(ctx, 48);
  guest::CallAddress(ctx, kViewMatrix, {view, m.at()});
  guest::CallAddress(ctx, kShaderConstants, {m.at(), 0});
}

void Empty(X86Context& ctx, int times) {
  for (int i = 0; i < times; ++i) guest::CallAddress(ctx, game::kEmptyRoutine, {0, 0, 0, 0});
}

}  // namespace

GUEST_FUNCTION(0009E910) {
  const uint32_t entry = guest::Arg(ctx, 0);
  guest::CallAddress(ctx, kStateBroadcast, {0xFFFFFFFF});
  if (guest::CallAddress(ctx, kViewApply, {guest::Read32(entry + kEntryObject)}) != 0) {
    guest::CallAddress(ctx, kLayerWalkMasked, {entry, 7});
    guest::CallAddress(ctx, kRegistrationLists);
    guest::CallAddress(ctx, kEffectLayers, {entry});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0009ECB0) {
  const uint32_t entry = guest::Arg(ctx, 0);
  guest::CallAddress(ctx, kDepthState, {1, 0x201, 1});
  guest::CallAddress(ctx, kBlendState, {0x8006, 0x302, 1, 0x1500});
  const uint32_t mask = guest::CallAddress(ctx, kPassMask, {guest::Arg(ctx, 1)});
  guest::CallAddress(ctx, kNodeDrawWalk, {guest::Read32(entry + kEntryObject), 0, mask, 0});
  guest::CallAddress(ctx, kStateBroadcast, {0xFFFFFFFF});
  guest::Return(ctx);
}

GUEST_FUNCTION(0009E950) {
  const uint32_t view = guest::CallAddress(ctx, kCurrentView);
  guest::CallAddress(ctx, kCullState, {1});
  guest::CallAddress(ctx, kStageState, {4, guest::Read32(kOverlayStageValue)});
  guest::CallAddress(ctx, kDepthState, {0, 0x207, 0});
  guest::CallAddress(ctx, kBlendState, {0x8006, 0x302, 0x304, 0x1505});
  ViewConstants(ctx, view);
  guest::CallAddress(ctx, kVertexShader, {12, 0});
  guest::CallAddress(ctx, kPixelShader, {12, 0});
  Empty(ctx, 16);
  guest::CallAddress(ctx, kStateBroadcast, {0xFFFFFFFF});
  guest::Return(ctx);
}

GUEST_FUNCTION(0009EA90) {
  guest::CallAddress(ctx, kDepthState, {1, 0x201, 1});
  guest::CallAddress(ctx, kBlendState, {0, 0, 0, 0x1500});
  ViewConstants(ctx, guest::CallAddress(ctx, kCurrentView));
  guest::CallAddress(ctx, kVertexShader, {6, 0});
  // The grid's 21 lines are stepped through but never drawn: nothing to do.
  Empty(ctx, 11);
  guest::CallAddress(ctx, kStateBroadcast, {0xFFFFFFFF});
  guest::Return(ctx);
}
