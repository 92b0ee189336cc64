// Model instance refresh: the model code's per-node change bits become dirty
// scene nodes, the instance's root step runs, pending nodes are rebuilt and
// the root node's world matrix is copied into the instance. A paused game
// leaves frozen instances as they are.
#include "game/scene/model_refresh.h"
#include "game/maths/matrix_basic.h"
#include "game/model/model_instance.h"
#include "game/pads/pause.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;
using namespace game::scene;

namespace {

bool Paused() {
  return static_cast<int16_t>(guest::Read16(pads::pause::kWord)) != 0;
}
uint32_t Flags(uint32_t instance) {
  return guest::Read32(instance + kInstanceFlags);
}
bool Frozen(uint32_t instance) {
  return Paused() && (Flags(instance) & kFrozenWhilePaused) != 0;
}
int32_t NodeCount(uint32_t instance) {
  return static_cast<int32_t>(guest::Read32(instance + kInstanceNodeCount));
}
uint32_t ModelNode(uint32_t instance, int32_t i) {
  return guest::Read32(instance + kInstanceNodes) + static_cast<uint32_t>(i) * kModelNodeSize;
}

// Two separate pause tests apply here: a frozen instance skips the node loop, while
// kRootStepPaused alone decides whether the root step below is skipped.
void MarkChanged(X86Context& ctx, uint32_t instance) {
  if (!Frozen(instance)) {
    for (int32_t i = 0; i < NodeCount(instance); ++i) {
      const uint32_t n = ModelNode(instance, i);
      const uint32_t scene = guest::Read32(n + kModelNodeScene);
      const uint32_t flags = guest::Read32(n + kModelNodeFlags);
      // A held node is passed over with its changed bit still set, so the change is picked up by a
      // later call once the hold is gone.
      if (scene == 0 || (flags & kNodeChanged) == 0 || (flags & kNodeHold) != 0) continue;
      guest::Write32(n + kModelNodeFlags, flags & ~(kNodeChanged | kNodeHold));
      // The called function marks without testing the node itself, so this test is what avoids
      // walking a pending subtree again.
      if (!Pending(scene)) guest::Call(ctx, sub_00017B40, {scene});
    }
  }
  if (Paused() && (Flags(instance) & kRootStepPaused)) return;
  const uint32_t root = guest::Read32(instance + kInstanceRoot);
  // Runs after the loop, so the pre-pass 000172F0 finds the marks just made and can carry them
  // down from the root.
  guest::Call(ctx, (Flags(instance) & kUpdateWalkRoot) ? sub_00018660 : sub_000172F0, {root});
}

}  // namespace

GUEST_FUNCTION(0009E460) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (node != 0 && Pending(node)) guest::Call(ctx, sub_00018CA0, {node});
  guest::Return(ctx);
}

GUEST_FUNCTION(0009E480) {
  MarkChanged(ctx, ctx.esi);
  guest::Return(ctx);
}

GUEST_FUNCTION(0009EEC0) {
  const uint32_t instance = guest::Arg(ctx, 0);
  const uint32_t esi = ctx.esi;
  // The callee takes the instance in esi, so the caller's esi is saved before and put back after.
  guest::Call(ctx, sub_0009E480, {}, {.esi = instance});
  ctx.esi = esi;
  if (!Frozen(instance)) {
    const uint32_t flags = Flags(instance);
    // The walk wins when both bits are set; with neither, pending nodes stay pending here.
    if (flags & kRefreshByWalk) {
      guest::Call(ctx, sub_00016E70,
                  {guest::Read32(instance + kInstanceRoot), kRefreshIfPending, 0});
    } else if (flags & kRefreshEachPending) {
      for (int32_t i = 0; i < NodeCount(instance); ++i) {
        const uint32_t scene = guest::Read32(ModelNode(instance, i) + kModelNodeScene);
        if (scene != 0 && Pending(scene)) guest::Call(ctx, sub_00018CA0, {scene});
      }
    }
  }
  // Outside the frozen test, so the matrix is copied even for a frozen instance. The source is the
  // scene node of model node 0, not kInstanceRoot.
  if (guest::Read32(instance + kInstanceNodes) != 0) {
    if (const uint32_t scene = guest::Read32(ModelNode(instance, 0) + kModelNodeScene)) {
      guest::Call(ctx, sub_00032810, {scene + kWorld, instance + kInstanceRootMatrix});
    }
  }
  guest::Return(ctx);
}
