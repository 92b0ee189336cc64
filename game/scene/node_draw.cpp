// Drawing one node: emitter events, the passes of an ordinary node (drawn at
// once or queued for the renderer's flush), and slot 8, which draws the
// node's draw lists for one pass with its lights.
#include "game/scene/node_draw.h"

#include "game/draw_lists/draw_list.h"
#include "game/lights/lights.h"
#include "game/maths/matrix_basic.h"
#include "game/meshes/mesh.h"
#include "game/pools/fixed_pool.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using namespace game::scene::draw;

namespace {

constexpr uint32_t kPending = 0x80000000u;
// Moves a pass mask of 1, 2 and 4 onto the node flag bits kPass1, kPass2 and kPass4: mask 5
// becomes 0x140000, passes 1 and 4.
constexpr uint32_t kPassShift = 18;

// Calls the hook for each pending record; a word of 0x80000142 gives kind 2 and id 5. The records
// belong to the template and are shared by its copies, so firing them through one node clears them
// for the others until a new copy marks them again.
void FireEmitterEvents(X86Context& ctx, uint32_t node, uint32_t hook) {
  const uint32_t first = guest::Read32(node + kAttached);
  for (uint32_t r = first; r != 0; r = guest::Read32(r)) {
    const uint32_t word = guest::Read32(r + 4);
    if (word & kPending)
      guest::CallAddress(ctx, hook, {0, word & 0x3F, (word >> 6) & 0xFFFFFF, node});
  }
  // Bits are cleared only after the whole list has been reported, so a record marked pending
  // during the hook calls is cleared as well.
  for (uint32_t r = first; r != 0; r = guest::Read32(r)) {
    guest::Write32(r + 4, guest::Read32(r + 4) & ~kPending);
  }
}

void DrawPass(X86Context& ctx, uint32_t node, uint32_t view, uint32_t mv, uint32_t pass,
              uint32_t param) {
  guest::CallAddress(ctx, SlotOf(node, kDrawSlot), {node, view, mv, pass, param});
}

// Links `record` at the end of a list through the list's tail pointer.
void Append(uint32_t tail, uint32_t record, uint32_t link) {
  // The tail holds the address of the link to fill, so an empty list needs no special case. The
  // record's own link must already be 0 to end the list.
  guest::Write32(guest::Read32(tail), record);
  guest::Write32(tail, record + link);
}

void Queue(X86Context& ctx, uint32_t node, uint32_t view, uint32_t mv, uint32_t bits,
           uint32_t param) {
  const uint32_t record = guest::Call(ctx, sub_0001C460, {kDeferredPool});
  // With no record to be had, passes 2 and 4 of this node are skipped.
  if (record == 0) return;
  // Zeroes the last 24 bytes, the three next links among them; the matrix copy below fills the
  // first 48.
  guest::Fill(record + kRecordView, 0, kRecordSize - kRecordView);
  guest::Call(ctx, sub_00032810, {mv, record});
  // The record needs its own copies of both matrices: the model-view one sits in stack space that
  // Passes gives back on return.
  const uint32_t view_copy = guest::Call(ctx, sub_0001C220);
  guest::Write32(record + kRecordView, view_copy);
  if (view_copy != 0) guest::Call(ctx, sub_00032810, {view, view_copy});
  guest::Write32(record + kRecordNode, node);
  guest::Write32(record + kRecordParam, param);
  Append(kTails, record, kRecordNextAll);
  // A node in both passes uses one record, threaded on both lists through separate links.
  if (bits & kPass4) {
    Append(kTails + 4, record, kRecordNext4);
    guest::At<uint32_t>(kPass4Count) += 1;
  }
  if (bits & kPass2) {
    Append(kTails + 8, record, kRecordNext2);
    guest::At<uint32_t>(kPass2Count) += 1;
  }
}

void Passes(X86Context& ctx, uint32_t node, uint32_t mask, uint32_t view, uint32_t param) {
  const uint32_t flags = guest::Read32(node + kFlags);
  if (flags & kHidden) return;
  const uint32_t bits = (mask << kPassShift) & flags;
  if (bits == 0) return;
  // Slot 7 reads the world matrix, so a pending one is rebuilt first.
  if (Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
  if (view == 0) {
    // Without a camera there is no view to draw in.
    const uint32_t current = guest::Call(ctx, sub_000135D0);
    if (current == 0) return;
    view = current + walks::kViewMatrix;
  }
  const uint32_t saved = ctx.esp;
  // Rounding down can take more than 48 bytes: 0x1008 becomes 0xFD0, so the old esp is saved, not
  // recomputed.
  ctx.esp = (ctx.esp - 48) & ~15u;
  const uint32_t mv = ctx.esp;
  guest::CallAddress(ctx, SlotOf(node, kModelViewSlot), {node, view, mv});
  // Pass 1 is drawn at once even while deferring.
  if (bits & kPass1) DrawPass(ctx, node, view, mv, 1, param);
  if (guest::Read32(kDeferring) == 0) {
    if (bits & kPass4) DrawPass(ctx, node, view, mv, 4, param);
    if (bits & kPass2) DrawPass(ctx, node, view, mv, 2, param);
  } else if (bits & (kPass4 | kPass2)) {
    Queue(ctx, node, view, mv, bits, param);
  }
  ctx.esp = saved;
}

}  // namespace

GUEST_FUNCTION(000153F0) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (node == 0) return guest::Return(ctx);
  const uint32_t flags = guest::Read32(node + kFlags);
  const uint32_t hook = guest::Read32(kEventHook);
  // The pass routine takes its node in ebx, hence the saved registers. A node with kSharedAttached
  // set draws nothing here, and an emitter's events stay pending while no hook is set.
  if ((flags & kSharedAttached) == 0) {
    const game::traversal::KeepCalleeSaved keep(ctx);
    guest::Call(ctx, sub_000151F0, {guest::Arg(ctx, 1), guest::Arg(ctx, 3)},
                {.ecx = guest::Arg(ctx, 2), .ebx = node});
  } else if ((flags & kEmitter) && hook != 0) {
    FireEmitterEvents(ctx, node, hook);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000151F0) {
  Passes(ctx, ctx.ebx, ctx.ecx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00014910) {
  const uint32_t node = guest::Arg(ctx, 0), view = guest::Arg(ctx, 1), mv = guest::Arg(ctx, 2);
  const uint32_t pass = guest::Arg(ctx, 3), param = guest::Arg(ctx, 4);
  guest::Call(ctx, sub_00017660, {node});
  if ((param & kSkipLights) == 0 && (guest::Read32(node + kFlags) & kLit)) {
    guest::Call(ctx, sub_00019A90, {mv});
  }
  guest::Call(ctx, sub_0001CD00, {0, 0});
  for (uint32_t item = guest::Read32(node + kAttached); item != 0;
       item = guest::Read32(item + kDrawListNext)) {
    const uint32_t item_flags = guest::Read32(item + kDrawListFlags);
    // Bit 0 excludes a draw list; passes 1, 2 and 4 test bits 1, 2 and 3.
    if ((item_flags & 1) == 0 && (item_flags & (pass * 2)) != 0) {
      guest::Write32(kDrawItem, item);
      guest::Call(ctx, sub_000155D0, {item, view, mv, param});
    }
  }
  guest::Write32(kDrawItem, 0);
  guest::Call(ctx, sub_00017660, {0});
  guest::Return(ctx);
}

GUEST_FUNCTION(00014B30) {
  // Affects only later nodes; records already queued stay queued.
  guest::Write32(kDeferring, guest::Arg(ctx, 0));
  guest::Write32(kSorting, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00014B50) {
  guest::Write32(kEventHook, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00015470) {
  guest::Write32(kDrawItem, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (ignored, state): the camera program's render states; its other calls
// reach an empty routine.
GUEST_FUNCTION(00014810) {
  constexpr uint32_t kStateBits = 0x28000000;
  guest::Call(ctx, sub_0001C810);
  guest::Call(ctx, sub_000203F0);
  // Bits 27 and 29 are set whatever state the caller passes.
  guest::Call(ctx, sub_0001FDF0, {guest::Arg(ctx, 1) | kStateBits});
  guest::Return(ctx);
}
