// Bringing an instance's SceneNode tree up to date after its poses changed,
// carrying the root's move over to the rest of the tree, and copying one
// instance's pose onto another.
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/model/model_instance.h"
#include "game/scene/model_refresh.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;
using namespace maths;
namespace scene = game::scene;

namespace {

// Carries changed poses of an instance into its SceneNodes. 0006E820 passes on the changed nodes
// and runs the tree pass; 0006E900 starts with it, then refreshes transforms by one walk or node
// by node. 0006E9A0 ignores the change bits and passes on every attached SceneNode before its
// walk. Both end by keeping the root's world matrix in the instance, and 0006F080 measures the
// root's move against that kept matrix, so it has to run before the matrix is renewed.
int32_t NodeCount(uint32_t inst) {
  return static_cast<int32_t>(guest::Read32(inst + kInstanceNodeCount));
}
uint32_t NodeOf(uint32_t inst, int32_t i) {
  return ModelNodeAt(guest::Read32(inst + kInstanceNodes), static_cast<uint32_t>(i));
}
uint32_t SceneOf(uint32_t node) {
  return guest::Read32(node + kModelNodeScene);
}
// Gives 0 both for an instance without nodes and for a root without a SceneNode, so callers need a
// single test.
uint32_t RootScene(uint32_t inst) {
  return NodeCount(inst) > 0 ? SceneOf(NodeOf(inst, 0)) : 0;
}

// Runs `visit(node, scene)` for every ModelNode that has a SceneNode.
template <typename Visit>
void ForEachAttached(uint32_t inst, Visit visit) {
  // Count and node pointers are read again on each turn, so a visit that changes them affects the
  // rest of the loop. A zero or negative count runs no visit.
  for (int32_t i = 0; i < NodeCount(inst); ++i) {
    const uint32_t node = NodeOf(inst, i);
    if (const uint32_t s = SceneOf(node)) visit(node, s);
  }
}

void TreePass(X86Context& ctx, uint32_t inst) {
  const uint32_t root = guest::Read32(inst + kInstanceRoot);
  const bool update_walk = guest::Read32(inst + kInstanceFlags) & kUpdateWalkRoot;
  guest::Call(ctx, update_walk ? sub_00018660 : sub_000172F0, {root});
}

void CopyRootMatrix(X86Context& ctx, uint32_t inst) {
  if (const uint32_t s = RootScene(inst)) {
    guest::Call(ctx, sub_00032810, {s + scene::kWorld, inst + kInstanceRootMatrix});
  }
}

void WalkTransforms(X86Context& ctx, uint32_t inst) {
  guest::Call(ctx, sub_00016E70,
              {guest::Read32(inst + kInstanceRoot), scene::kRefreshIfPending, 0});
}

void CopyWords(uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) guest::Write32(dst + 4 * i, guest::Read32(src + 4 * i));
}

}  // namespace

// n is the caller's: neither node count bounds it.
GUEST_FUNCTION(0006EF70) {
  const uint32_t dst = guest::Arg(ctx, 0), src = guest::Arg(ctx, 1);
  const int32_t n = static_cast<int32_t>(guest::Arg(ctx, 2));
  for (uint32_t m : {kInstanceMatrix, kInstanceOffset, kInstancePose}) {
    guest::Call(ctx, sub_00032810, {src + m, dst + m});
  }
  // Each node used must have a SceneNode in both instances: unlike ForEachAttached, this loop
  // takes the pointer without a test for 0. A zero or negative n copies the three instance
  // matrices alone.
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t from = NodeOf(src, i), to = NodeOf(dst, i);
    guest::Call(ctx, sub_00032810, {SceneOf(from) + scene::kWorld, SceneOf(to) + scene::kWorld});
    for (uint32_t w : {kModelNodePosition, kModelNodeScale, kModelNodeAngles}) {
      CopyWords(to + w, from + w, 3);
    }
    CopyWords(to + kModelNodeDirection, from + kModelNodeDirection, 4);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0006F080) {
  const uint32_t inst = guest::Arg(ctx, 0);
  if (const uint32_t s = RootScene(inst)) {
    guest::Write32(kWalkCounter, 0xFFFFFFFF);
    for (uint32_t i = 0; i < 3; ++i) {
      // Byte 12 of each 16-byte row is its translation, so i = 1 reads offset 28. A root now at 5
      // and kept at 3 gives a delta of 2.
      const Real now = Fld(ctx, s + scene::kWorld + 12 + 16 * i);
      const Real last = Fld(ctx, inst + kInstanceRootMatrix + 12 + 16 * i);
      Fstp(kWalkDelta + 16 * i, now - last);
    }
    guest::Write32(kWalkFoundNode, s);
    guest::Call(ctx, sub_00016E70, {guest::Read32(inst + kInstanceRoot), kCarryOverWalk, 0});
    // Renewed last, because the delta above needs the old copy.
    guest::Call(ctx, sub_00032810, {s + scene::kWorld, inst + kInstanceRootMatrix});
  }
  guest::Return(ctx);
}

// A node that keeps its SceneNode's own fields keeps its change bits too.
GUEST_FUNCTION(0006E820) {
  const uint32_t inst = guest::Arg(ctx, 0);
  ForEachAttached(inst, [&](uint32_t node, uint32_t s) {
    const uint32_t flags = guest::Read32(node + kModelNodeFlags);
    // A held node is left with its change bit set, so a later call takes the change up once the
    // hold is gone.
    if ((flags & kNodeChanged) == 0 || (flags & kNodeHold) != 0) return;
    guest::Write32(node + kModelNodeFlags, flags & ~(kNodeChanged | kNodeHold));
    if (!scene::Pending(s)) guest::Call(ctx, sub_00017B40, {s});
  });
  TreePass(ctx, inst);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006E8B0) {
  ForEachAttached(guest::Arg(ctx, 0), [&](uint32_t, uint32_t s) {
    if (!scene::Pending(s)) guest::Call(ctx, sub_00017B40, {s});
  });
  guest::Return(ctx);
}

GUEST_FUNCTION(0006E900) {
  const uint32_t inst = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0006E820, {inst, 0});
  const uint32_t flags = guest::Read32(inst + kInstanceFlags);
  // The walk wins when both flags are set; with neither, just the root matrix is renewed.
  if (flags & kRefreshByWalk) {
    WalkTransforms(ctx, inst);
  } else if (flags & kRefreshEachPending) {
    ForEachAttached(inst, [&](uint32_t, uint32_t s) {
      if (scene::Pending(s)) guest::Call(ctx, sub_00018CA0, {s});
    });
  }
  CopyRootMatrix(ctx, inst);
  guest::Return(ctx);
}

GUEST_FUNCTION(0006E9A0) {
  const uint32_t inst = guest::Arg(ctx, 0);
  TreePass(ctx, inst);
  // Comes before the walk, which is asked to refresh pending nodes.
  guest::Call(ctx, sub_0006E8B0, {inst, 1});
  WalkTransforms(ctx, inst);
  CopyRootMatrix(ctx, inst);
  guest::Return(ctx);
}
