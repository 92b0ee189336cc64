// Dirty marking, the value and flag setters, and the dirty pre-pass. Marking
// stops at nodes already pending, so a marked subtree is not walked again.
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;

namespace {

// Marks the given node without testing it; the pending test is made only for children, so callers
// test the first node themselves where they want the walk saved.
void MarkDirty(uint32_t node) {
  const uint32_t flags = guest::Read32(node + kFlags);
  guest::Write32(node + kFlags, flags | kDirty);
  if (flags & kSharedChildren) return;
  for (uint32_t c = guest::Read32(node + kFirstChild); c != 0; c = guest::Read32(c + kNext)) {
    // A child left out here also shields everything below it, because the walk does not go past
    // it.
    if (!Pending(c) && (guest::Read32(c + kFlags) & kNotDirtiedWithParent) == 0) MarkDirty(c);
  }
}

// (node, float): the field, then the node unless it is pending already or
// keeps clean under setters.
void SetValue(X86Context& ctx, uint32_t field) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (node == 0) return guest::Return(ctx);
  // The float is copied as raw bits, and it is stored even when the node is not marked afterwards.
  guest::Write32(node + field, guest::Arg(ctx, 1));
  if (!Pending(node) && (guest::Read32(node + kFlags) & kSettersKeepClean) == 0) MarkDirty(node);
  guest::Return(ctx);
}

// A change of scale inheritance moves the world matrix.
void SetFlags(uint32_t node, uint32_t mask, bool set, bool subtree) {
  const uint32_t flags = guest::Read32(node + kFlags);
  const bool moves =
      set ? ((mask ^ flags) & kInheritScale) != 0 : (mask & flags & kInheritScale) != 0;
  if (moves && !Pending(node)) MarkDirty(node);
  // The flags are read again because MarkDirty may just have written kDirty; building on the
  // earlier copy would lose that mark.
  const uint32_t now = guest::Read32(node + kFlags);
  const uint32_t changed = set ? now | mask : now & ~mask;
  guest::Write32(node + kFlags, changed);
  // Tests the new flags, so setting kSharedChildren stops the descent at this very node, and
  // clearing it lets the descent go on.
  if (!subtree || (changed & kSharedChildren)) return;
  for (uint32_t c = guest::Read32(node + kFirstChild); c != 0; c = guest::Read32(c + kNext)) {
    SetFlags(c, mask, set, true);
  }
}

void FlagSetter(X86Context& ctx, bool set, bool subtree) {
  if (const uint32_t node = guest::Arg(ctx, 0)) SetFlags(node, guest::Arg(ctx, 1), set, subtree);
  guest::Return(ctx);
}

// Nodes managed outside become dirty only through a pending parent. Other clean nodes are marked
// if the parent is dirty, or if they have a nonzero kind or controllers, even when no setter
// touched them.
void PrePass(uint32_t node) {
  const uint32_t flags = guest::Read32(node + kFlags);
  const uint32_t parent = guest::Read32(node + kParent);
  if (flags & kManagedOutside) {
    if ((flags & kNotDirtiedWithParent) == 0 && parent != 0 && Pending(parent)) {
      guest::Write32(node + kFlags, flags | kDirty);
    }
  } else if ((flags & kDirty) == 0) {
    const bool parent_dirty = parent != 0 && (guest::Read32(parent + kFlags) & kDirty) != 0;
    if (parent_dirty || (flags & kKindMask) != 0 || guest::Read32(node + kControllers) != 0) {
      guest::Write32(node + kFlags, flags | kDirty);
    }
  }
}

// The node comes before its children because PrePass looks at the parent's dirty bit. A root with
// controllers is marked first, its plain child then sees a dirty parent, and so on down in a
// single walk.
void PrePassTree(uint32_t node) {
  PrePass(node);
  if (guest::Read32(node + kFlags) & kSharedChildren) return;
  for (uint32_t c = guest::Read32(node + kFirstChild); c != 0; c = guest::Read32(c + kNext)) {
    PrePassTree(c);
  }
}

}  // namespace

// Marks even a node that is already pending, walking its children again.
GUEST_FUNCTION(00017B40) {
  if (const uint32_t node = guest::Arg(ctx, 0)) MarkDirty(node);
  guest::Return(ctx);
}

GUEST_FUNCTION(00017C90) {
  SetValue(ctx, kRotation);
}
GUEST_FUNCTION(00017CC0) {
  SetValue(ctx, kRotation + 4);
}
GUEST_FUNCTION(00017CF0) {
  SetValue(ctx, kRotation + 8);
}
GUEST_FUNCTION(00017D20) {
  SetValue(ctx, kScale);
}
GUEST_FUNCTION(00017D50) {
  SetValue(ctx, kScale + 4);
}
GUEST_FUNCTION(00017D80) {
  SetValue(ctx, kScale + 8);
}
GUEST_FUNCTION(00017DB0) {
  SetValue(ctx, kTranslation);
}
GUEST_FUNCTION(00017DE0) {
  SetValue(ctx, kTranslation + 4);
}
GUEST_FUNCTION(00017E10) {
  SetValue(ctx, kTranslation + 8);
}

// This and the next three setters differ only in setting or clearing the mask, and in stopping at
// the node or going through its subtree.
GUEST_FUNCTION(00017EE0) {
  FlagSetter(ctx, true, false);
}
GUEST_FUNCTION(00017F20) {
  FlagSetter(ctx, true, true);
}
GUEST_FUNCTION(00017F80) {
  FlagSetter(ctx, false, false);
}
GUEST_FUNCTION(00017FC0) {
  FlagSetter(ctx, false, true);
}

GUEST_FUNCTION(00017270) {
  if (const uint32_t node = guest::Arg(ctx, 0)) PrePass(node);
  guest::Return(ctx);
}

// The root step of the model refresh when kUpdateWalkRoot is clear; a zero root is ignored.
GUEST_FUNCTION(000172F0) {
  if (const uint32_t node = guest::Arg(ctx, 0)) PrePassTree(node);
  guest::Return(ctx);
}
