// Node trees made from templates: a copy runs children first, then siblings,
// then the node's own fields, and every copy becomes the newest node of its
// template in the default IdHashTable; binding then borrows shared subtrees
// from those newest nodes.
#include "game/classes/class_registry.h"
#include "game/draw_lists/draw_list.h"
#include "game/engine/engine_start.h"
#include "game/maths/matrix_basic.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;

namespace {

// The class for a template's key: the factory's, else the override, else
// SceneNodeClass.
uint32_t TemplateClass(X86Context& ctx, uint32_t tpl) {
  uint32_t cls = 0;
  if (const uint32_t key = guest::Read32(tpl + kTplClassKey)) {
    cls = guest::Call(ctx, sub_00012EB0, {key});
  }
  if (cls == 0) cls = guest::Read32(kNodeClassOverride);
  return cls != 0 ? cls : kSceneNodeClass;
}

// A node of the template's class copied from it under `parent`; 0 when the
// instance cannot be made, which ends that branch of the copy.
uint32_t CopyOne(X86Context& ctx, uint32_t tpl, uint32_t parent) {
  if (tpl == 0) return 0;
  const uint32_t node = guest::Call(ctx, sub_00012E50, {TemplateClass(ctx, tpl)});
  if (node != 0) guest::CallAddress(ctx, SlotOf(node, kCopyFromTemplate), {node, tpl, parent});
  return node;
}

void MarkEventsPending(uint32_t record) {
  for (; record != 0; record = guest::Read32(record)) {
    guest::Write32(record + 4, guest::Read32(record + 4) | 0x80000000u);
  }
}

void Instantiate(X86Context& ctx) {
  const uint32_t tpl = guest::Arg(ctx, 0);
  const uint32_t node = CopyOne(ctx, tpl, 0);
  if (node != 0) guest::Call(ctx, sub_00017E40, {node, tpl});
  ctx.eax = node;
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000186A0) {
  Instantiate(ctx);
}

// The byte before NodeFromTemplate falls into it.
GUEST_FUNCTION(0001869F) {
  Instantiate(ctx);
}

// edi template, (parent) -> node or 0.
GUEST_FUNCTION(00017330) {
  ctx.eax = CopyOne(ctx, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// Slot 5 (node, template, parent) -> 0.
GUEST_FUNCTION(00017380) {
  const game::traversal::KeepCalleeSaved keep(ctx);
  const Node n{guest::Arg(ctx, 0)};
  const uint32_t t = guest::Arg(ctx, 1), p = guest::Arg(ctx, 2);
  const uint32_t t_flags = guest::Read32(t + kTplFlags);
  if ((t_flags & kSharedChildren) == 0) {
    n.first_child() =
        guest::Call(ctx, sub_00017330, {n.at}, {.edi = guest::Read32(t + kTplFirstChild)});
  }
  n.next() = CopyOne(ctx, guest::Read32(t + kTplNext), p);
  n.parent() = p;
  n.flags() = n.flags() | t_flags;
  const uint32_t flags = n.flags();
  const uint32_t description = guest::Read32(t + kTplAttached);
  if (flags & kAttachedNotOwned) {
    n.attached() = description;
  } else if (flags & kEmitter) {
    n.attached() = description;
    MarkEventsPending(description);
  } else {
    n.attached() = guest::Call(ctx, sub_000156B0, {description});
  }
  n.controllers() = guest::Call(ctx, sub_0001E6C0, {guest::Read32(t + kTplControllers)});
  guest::WriteBytes(n.at + kRotation, guest::Host(t + kTplRotation), 12);
  guest::WriteBytes(n.at + kScale, guest::Host(t + kTplScale), 12);
  guest::WriteBytes(n.at + kTranslation, guest::Host(t + kTplTranslation), 12);
  guest::Call(ctx, sub_000327E0, {n.world()});
  n.world_scale() = 0;
  if (const uint32_t matrix = guest::Read32(t + kTplMatrix)) {
    // A full matrix-record pool leaves the node without a frame offset.
    if (const uint32_t record = guest::Call(ctx, sub_0001C220)) {
      guest::WriteBytes(record, guest::Host(matrix), 48);
      n.frame_matrix() = record;
    }
  }
  guest::Call(ctx, sub_000167D0, {0, t, n.at});
  n.tpl() = t;
  ctx.eax = 0;
  guest::Return(ctx);
}

// (node, template): rebinds controllers and attached objects, and gives each
// shared-subtree node the newest copy of its child template.
GUEST_FUNCTION(00017E40) {
  uint32_t node = guest::Arg(ctx, 0), t = guest::Arg(ctx, 1);
  for (; node != 0 && t != 0; node = guest::Read32(node + kNext), t = guest::Read32(t + kTplNext)) {
    const Node n{node};
    guest::Call(ctx, sub_0001E650, {n.controllers(), guest::Read32(t + kTplControllers)});
    const uint32_t flags = n.flags();
    if (flags & kSharedChildren) {
      if (const uint32_t old = n.first_child()) guest::Call(ctx, sub_000174E0, {old});
      const uint32_t borrowed =
          guest::Call(ctx, sub_00016770, {0, guest::Read32(t + kTplFirstChild), 0});
      n.first_child() = borrowed;
      if (borrowed != 0) guest::At<uint16_t>(borrowed + kRefs) += 1;
    }
    // The node's own draw list is bound from the template's description;
    // the description is the model's data, shared by every copy, and is
    // only read.
    if ((flags & kSharedAttached) == 0) {
      guest::Call(ctx, sub_00015590, {n.attached(), guest::Read32(t + kTplAttached)});
    }
    if ((flags & kSharedChildren) == 0) {
      guest::Call(ctx, sub_00017E40, {n.first_child(), guest::Read32(t + kTplFirstChild)});
    }
  }
  guest::Return(ctx);
}
