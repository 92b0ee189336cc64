// Lazy world matrices: writers only mark nodes dirty; a reader rebuilds a
// pending node with NodeTransform, which makes its ancestors current first,
// composes parent world · local matrix, and then runs the node's transform
// kind or its controllers.
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/maths/vector.h"
#include "game/scene/controller_update.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/guest_call.h"

using namespace maths;
using namespace game::scene;

namespace {

constexpr uint32_t kPropertySetter = 0x18160;

// The node's world-scale record, taken from the pool when it has none; 0
// when the pool is exhausted.
uint32_t EnsureWorldScale(X86Context& ctx, const Node& n) {
  if (n.world_scale() == 0) n.world_scale() = guest::Call(ctx, sub_0001C1F0);
  return n.world_scale();
}

void UpdateWorldScale(X86Context& ctx, const Node& n, uint32_t parent_scale) {
  if (n.flags() & kInheritScale) {
    if (parent_scale != 0) {
      if (const uint32_t own = EnsureWorldScale(ctx, n)) {
        guest::WriteBytes(own, guest::Host(parent_scale), 12);
      }
    } else {
      guest::Call(ctx, sub_0001C200, {n.world_scale()});
      n.world_scale() = 0;
    }
    return;
  }
  const uint32_t own = EnsureWorldScale(ctx, n);
  if (own == 0) return;
  const Vec3 s = LoadVec3(ctx, n.at + kScale);
  if (parent_scale != 0) {
    const Vec3 p = LoadVec3(ctx, parent_scale);
    StoreVec3(own, {s.x * p.x, s.y * p.y, s.z * p.z});
  } else {
    StoreVec3(own, s);
  }
}

// A node animated towards a held node sits at its translation as seen from
// that node; its rotation and scale stay as composed.
void PlaceAtHeldNode(X86Context& ctx, const Node& n) {
  const uint32_t value_node = n.value_node();
  if (value_node == 0) return;
  const uint32_t held = guest::Read32(value_node + kValueNodeHeld);
  if (held == 0) return;
  if (Pending(held)) guest::Call(ctx, sub_00018CA0, {held});
  ctx.esp -= 12;
  const uint32_t point = ctx.esp;
  guest::Call(ctx, sub_000336C0, {held + kWorld, n.at + kTranslation, point});
  for (uint32_t i = 0; i < 3; ++i) {
    guest::Write32(n.world() + 12 + 16 * i, guest::Read32(point + 4 * i));
  }
  ctx.esp += 12;
}

}  // namespace

GUEST_FUNCTION(00018CA0) {
  const game::traversal::KeepCalleeSaved keep(ctx);
  const Node n{guest::Arg(ctx, 0)};
  guest::CallAddress(ctx, SlotOf(n.at, kLocalTransform), {n.at});
  const uint32_t flags = n.flags() & ~kDirty;
  n.flags() = flags;
  if ((flags & kManagedOutside) == 0) {
    switch (flags & kKindMask) {
      case kAimKind:
        guest::Call(ctx, sub_00018760, {}, {.edi = n.at});
        break;
      case kHingeKind:
        guest::Call(ctx, sub_00017690, {}, {.esi = n.at});
        break;
      case kOffsetKind:
        guest::Call(ctx, sub_00017A40, {n.at});
        break;
      default:
        if (n.controllers() != 0) guest::Call(ctx, sub_00018710, {n.at});
        break;
    }
  }
  n.flags() = n.flags() & ~kDirty;
  guest::Return(ctx);
}

// Slot 6: NodeLocalTransform.
GUEST_FUNCTION(00018D30) {
  const Node n{guest::Arg(ctx, 0)};
  const uint32_t p = n.parent();
  if (p != 0 && Pending(p)) guest::Call(ctx, sub_00018CA0, {p});
  const uint32_t parent_scale = p != 0 ? guest::Read32(p + kWorldScale) : 0;
  UpdateWorldScale(ctx, n, parent_scale);
  const X86Function builder = (n.flags() & kQuaternion) ? sub_0001BD20 : sub_0001BB90;
  guest::Call(ctx, builder,
              {n.world(), n.at + kScale, n.at + kRotation, n.at + kTranslation, parent_scale});
  if (p != 0) guest::Call(ctx, sub_00032870, {p + kWorld, n.world(), n.world()});
  PlaceAtHeldNode(ctx, n);
  guest::Return(ctx);
}

// Controller step: the chain writes the node through the property setter;
// when that marked the node, only slot 6 runs again (no kind step).
GUEST_FUNCTION(00018710) {
  const Node n{guest::Arg(ctx, 0)};
  if (const uint32_t chain = n.controllers()) {
    guest::Call(ctx, sub_0001E5C0, {chain, n.at, kPropertySetter});
    if (Pending(n.at)) {
      guest::CallAddress(ctx, SlotOf(n.at, kLocalTransform), {n.at});
      n.flags() = n.flags() & ~kDirty;
    }
  }
  guest::Return(ctx);
}
