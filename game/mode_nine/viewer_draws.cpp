// The viewer's markers: each sets the render states and the vertex shader's
// matrix register as a drawing would, then hands over to the empty debug
// draw, so nothing reaches the screen.
#include "game/maths/matrix_product.h"
#include "game/mode_nine/mode_nine.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/scene/node_draw.h"
#include "game/scene/scene_node.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_call.h"

using namespace mode_nine;
using game::render_device::Locals;

namespace {

constexpr uint32_t kMatrixBytes = 48;
constexpr uint32_t kLineState = 6, kLineValue = 5;

void Draw(X86Context& ctx, int times) {
  for (int i = 0; i < times; ++i) guest::Call(ctx, sub_0005A1F0);
}

// The current view's matrix into the shader's register 0.
void ViewMatrixToRegister(X86Context& ctx, uint32_t room) {
  guest::Call(ctx, sub_00014600, {guest::Call(ctx, sub_000135D0), room});
  guest::Call(ctx, sub_00035360, {room, 0});
}

void Begin(X86Context& ctx) {
  guest::Call(ctx, sub_00014810, {0, 2});
}

}  // namespace

// (position, four shades): the camera target's marker.
GUEST_FUNCTION(0008D040) {
  Begin(ctx);
  const Locals m(ctx, kMatrixBytes);
  ViewMatrixToRegister(ctx, m.at());
  guest::Call(ctx, sub_0001F570, {kLineState, kLineValue});
  Draw(ctx, 3);
  guest::Return(ctx);
}

GUEST_FUNCTION(0008D0A0) {
  Begin(ctx);
  const Locals m(ctx, kMatrixBytes);
  ViewMatrixToRegister(ctx, m.at());
  guest::Call(ctx, sub_0001F570, {kLineState, kLineValue});
  Draw(ctx, 2);
  guest::Return(ctx);
}

GUEST_FUNCTION(0008D0F0) {
  Begin(ctx);
  guest::Call(ctx, sub_0001F630, {1, 515, 1});
  const Locals m(ctx, kMatrixBytes);
  ViewMatrixToRegister(ctx, m.at());
  guest::Call(ctx, sub_0001F570, {kLineState, kLineValue});
  Draw(ctx, 2);
  guest::Return(ctx);
}

// eax = scene node or 0: the view's axes, then the node's frame in view space.
GUEST_FUNCTION(0008CF90) {
  const uint32_t node = ctx.eax;
  Begin(ctx);
  guest::Call(ctx, sub_0001F570, {kLineState, kLineValue});
  const Locals m(ctx, 2 * kMatrixBytes);
  ViewMatrixToRegister(ctx, m.at());
  Draw(ctx, 2);
  guest::Call(ctx, sub_00014600, {guest::Call(ctx, sub_000135D0), m.at()});
  if (node != 0) {
    const uint32_t flags = guest::Read32(node + game::scene::kFlags);
    if ((flags & game::scene::kDirty) && !(flags & game::scene::kManagedOutside)) {
      guest::Call(ctx, sub_00018CA0, {node});
    }
    const uint32_t product = m.at(kMatrixBytes);
    guest::Call(ctx, sub_00032870, {node + game::scene::kWorld, m.at(), product});
    guest::Call(ctx, sub_00035360, {product, 0});
    Draw(ctx, 2);
  }
  guest::Return(ctx);
}
