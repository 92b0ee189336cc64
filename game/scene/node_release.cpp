// The reference and lock protocol every class instance shares, and what a
// node gives up when it is cleared or destroyed.
//
// refs counts holders beyond the first (0xFFFF: released); while locks is
// non-zero destruction waits: the last release empties the instance at once
// (slot 9) and the unlock that brings locks to 0 destroys it (slots 2, 3).
#include "game/classes/class_registry.h"
#include "game/engine/engine_start.h"
#include "game/meshes/mesh.h"
#include "game/scene/animated_values.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using game::classes::Descriptor;

GUEST_FUNCTION(000174E0) {
  const uint32_t x = guest::Arg(ctx, 0);
  if (x == 0) return guest::Return(ctx);
  auto refs = guest::At<uint16_t>(x + kRefs);
  auto locks = guest::At<uint16_t>(x + kLocks);
  if (refs != kReleased) {
    if (refs != 0) {
      refs -= 1;
      return guest::Return(ctx);
    }
    refs = kReleased;
  }
  if (locks == 0) {
    DestroyInstance(ctx, x);
  } else {
    // Slot 9 runs under a lock of its own, so nothing it releases can
    // destroy x under it.
    locks += 1;
    guest::CallAddress(ctx, SlotOf(x, kClear), {x});
    if (locks != 0) locks -= 1;
    if (locks == 0) DestroyInstance(ctx, x);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00017560) {
  const uint32_t x = guest::Arg(ctx, 0);
  if (x == 0) return guest::Return(ctx);
  auto locks = guest::At<uint16_t>(x + kLocks);
  if (locks != 0) {
    locks -= 1;
    if (locks != 0) return guest::Return(ctx);
  }
  if (guest::Read16(x + kRefs) == kReleased) DestroyInstance(ctx, x);
  guest::Return(ctx);
}

// Slot 9: children, parent link, attached object, controllers and value node
// go; the record stays.
GUEST_FUNCTION(00017B90) {
  const Node n{guest::Arg(ctx, 0)};
  if (n.at == 0) return guest::Return(ctx);
  if (const uint32_t child = n.first_child()) {
    if (n.flags() & kSharedChildren) {
      guest::Call(ctx, sub_000174E0, {child});
    } else {
      guest::Write32(child + kParent, 0);
      guest::Call(ctx, sub_000175B0, {child});
    }
  }
  n.first_child() = 0;
  if (n.parent() != 0) guest::Call(ctx, sub_00017600, {n.at, 0});
  if ((guest::Read16(n.at + kFlags) & kSharedAttached) == 0) {
    if (const uint32_t attached = n.attached()) guest::Call(ctx, sub_0001D030, {attached});
    n.attached() = 0;
  }
  guest::Call(ctx, sub_0001E7F0, {n.controllers()});
  n.controllers() = 0;
  guest::Call(ctx, sub_000119C0, {n.value_node()});
  n.value_node() = 0;
  guest::Return(ctx);
}

// Slot 2: the node's own clear, its template entry when it is still the
// newest copy, its pool records, then the parent class's release.
GUEST_FUNCTION(00017C20) {
  const Node n{guest::Arg(ctx, 0)};
  guest::CallAddress(ctx, SlotOf(n.at, kClear), {n.at});
  const uint32_t tpl = n.tpl();
  if (guest::Call(ctx, sub_00016770, {0, tpl, 0}) == n.at) {
    guest::Call(ctx, sub_00016840, {0, tpl});
  }
  if (const uint32_t scale = n.world_scale()) guest::Call(ctx, sub_0001C200, {scale});
  if (const uint32_t frame = n.frame_matrix()) guest::Call(ctx, sub_0001C230, {frame});
  const Descriptor parent{Descriptor{kSceneNodeClass}.parent()};
  guest::CallAddress(ctx, parent.slot(game::classes::kRelease), {n.at});
  guest::Return(ctx);
}

// (node): releases the node and every later sibling; the list ends before it.
GUEST_FUNCTION(000175B0) {
  uint32_t n = guest::Arg(ctx, 0);
  if (n == 0) return guest::Return(ctx);
  if (const uint32_t parent = guest::Read32(n + kParent)) {
    const uint32_t first = guest::Read32(parent + kFirstChild);
    if (first == n) {
      guest::Write32(parent + kFirstChild, 0);
    } else {
      const uint32_t previous = guest::Call(ctx, sub_00017090, {n});
      if (previous != 0) guest::Write32(previous + kNext, 0);
    }
  }
  while (n != 0) {
    const uint32_t next = guest::Read32(n + kNext);
    guest::Write32(n + kParent, 0);
    guest::Write32(n + kNext, 0);
    guest::Call(ctx, sub_000174E0, {n});
    n = next;
  }
  guest::Return(ctx);
}
