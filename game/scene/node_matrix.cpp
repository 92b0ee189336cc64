// Bringing a node's world matrix up to date for a reader, and expressing it
// in the frame of its nearest frame ancestor.
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_inverse.h"
#include "game/maths/matrix_product.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;

GUEST_FUNCTION(00014B60) {
  ctx.eax = Pending(guest::Arg(ctx, 0)) ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00014B80) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (node != 0 && Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001DE10) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
  ctx.eax = node + kWorld;
  guest::Return(ctx);
}

// (node, out) -> out, or 0 for a frame root. A node with no frame ancestor
// at all gets its world matrix as it is.
GUEST_FUNCTION(00014870) {
  const Node n{guest::Arg(ctx, 0)};
  const uint32_t out = guest::Arg(ctx, 1);
  const uint32_t flags = n.flags();
  ctx.eax = 0;
  if (flags & kFrameRoot) return guest::Return(ctx);
  if (flags & kFrameOffset) {
    guest::Call(ctx, sub_000329C0, {n.frame_matrix(), out});
    ctx.eax = out;
    return guest::Return(ctx);
  }
  uint32_t f = n.parent();
  while (f != 0 && (guest::Read32(f + kFlags) & (kFrameOffset | kFrameRoot)) == 0) {
    f = guest::Read32(f + kParent);
  }
  if (f == 0) {
    guest::Call(ctx, sub_00032810, {n.world(), out});
  } else if (guest::Read32(f + kFlags) & kFrameRoot) {
    guest::Call(ctx, sub_0001B520, {f + kWorld, n.world(), out});
  } else {
    ctx.esp -= 48;
    const uint32_t local = ctx.esp;
    guest::Call(ctx, sub_00032870, {f + kWorld, guest::Read32(f + kFrameMatrix), local});
    guest::Call(ctx, sub_0001B520, {local, n.world(), out});
    ctx.esp += 48;
  }
  ctx.eax = out;
  guest::Return(ctx);
}
