// Small workers on a model's node tree: its binding record's value sets,
// restarting its values, the camera a model file carries, the scene's view
// entries, a model's EntryRecord, and two walk callbacks of the pose code.
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/render_device/camera_view.h"
#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"

using namespace game::actors;
namespace model = game::model;
namespace scene = game::scene;

namespace {

// Walk globals of the pose routines.
constexpr uint32_t kNodeCounter = 0x9A6000, kNodeFound = 0x9A6008, kWantedNode = 0x9A600C,
                   kWantedItem = 0x9A6004, kItemCounter = 0x9A6010, kItemFound = 0x9A5FFC;
constexpr uint32_t kOffsets[] = {0x9A5FD8, 0x9A5FE8, 0x9A5FF8};
constexpr uint32_t kWorldTranslation[] = {80, 96, 112};
constexpr uint32_t kListCount = 3;
constexpr float kCameraAspect = 1.27f;

uint32_t R(uint32_t a) {
  return guest::Read32(a);
}
int32_t S32(uint32_t a) {
  return static_cast<int32_t>(R(a));
}

uint32_t Lists(uint32_t instance, uint32_t (&lists)[kListCount]) {
  const uint32_t binding = R(instance + model::kInstanceEntry);
  for (uint32_t i = 0; i < kListCount; ++i) lists[i] = R(binding + 4 + 4 * i);
  for (uint32_t i = 0; i < kListCount; ++i) {
    if (lists[i] != 0) return i;
  }
  return kListCount;
}

int32_t Length(uint32_t list) {
  int32_t n = 0;
  while (R(list + 4 * static_cast<uint32_t>(n)) != 0) ++n;
  return n;
}

// Entry i of a list, or 0 when the list is absent or ends before it.
uint32_t At(uint32_t list, int32_t i) {
  return list != 0 && i < Length(list) ? R(list + 4 * static_cast<uint32_t>(i)) : 0;
}

uint32_t ListLength(uint32_t instance) {
  uint32_t lists[kListCount];
  const uint32_t first = Lists(instance, lists);
  return first < kListCount ? static_cast<uint32_t>(Length(lists[first])) : 0;
}

uint32_t ApplyValueSets(X86Context& ctx, uint32_t instance, int32_t i) {
  uint32_t lists[kListCount];
  const uint32_t first = Lists(instance, lists);
  if (first == kListCount || i >= Length(lists[first])) return 0;
  const uint32_t a = first == 0 ? At(lists[0], i) : 0;
  const uint32_t b = first <= 1 ? At(lists[1], i) : 0;
  const uint32_t c = At(lists[2], i);
  const uint32_t root = R(instance + model::kInstanceRoot);
  guest::Call(ctx, sub_000180D0, {root, a, b, c});
  guest::Call(ctx, sub_00016F70, {root, 0});
  return 1;
}

// The effect camera from a model resource record's first item owner.
uint32_t Camera(X86Context& ctx, uint32_t record) {
  if (record == 0) return 0;
  const uint32_t item = R(record + 40);
  if (item == 0) return 0;
  const uint32_t owner = R(item + 4);
  if (owner == 0) return 0;
  const uint32_t view = guest::Call(ctx, sub_00013600, {R(owner)});
  guest::Call(ctx, sub_000133B0, {view, guest::F(kCameraAspect)});
  guest::Call(ctx, sub_0002B0B0, {view});
  return view;
}

uint32_t DestroyViewEntries(X86Context& ctx) {
  uint32_t count = 0;
  while (const uint32_t entry = guest::Call(ctx, sub_000284C0, {0})) {
    guest::Call(ctx, sub_0002B0B0, {0});
    guest::Write8(entry + 6, 0xFF);
    guest::Call(ctx, sub_00028000, {entry});
    ++count;
  }
  return count;
}

void CountingWalk(X86Context& ctx, uint32_t node) {
  guest::Call(ctx, sub_00017F80, {node, scene::kKindMask});
  if (R(kNodeCounter) == R(kWantedNode)) guest::Write32(kNodeFound, node);
  guest::Write32(kNodeCounter, R(kNodeCounter) + 1);
  if ((R(node + scene::kFlags) & 0x4020) != 0) return;
  for (uint32_t item = R(node + scene::kAttached); item != 0; item = R(item + 4)) {
    if (R(kItemCounter) == R(kWantedItem)) guest::Write32(kItemFound, item);
    guest::Write32(kItemCounter, R(kItemCounter) + 1);
  }
}

void OffsetWalk(uint32_t node) {
  if (S32(kNodeCounter) < 0) {
    if (node == R(kNodeFound)) guest::Write32(kNodeCounter, 1);
    return;
  }
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t at = node + kWorldTranslation[c];
    guest::WriteF32(at, guest::ReadF32(at) + guest::ReadF32(kOffsets[c]));
  }
  guest::Write32(kNodeCounter, R(kNodeCounter) + 1);
}

}  // namespace

// (instance) -> the number of value-set entries of its binding record.
GUEST_FUNCTION(0006D4B0) {
  ctx.eax = ListLength(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (instance, index) -> 1 when entry `index` of the value sets was applied.
GUEST_FUNCTION(0006D520) {
  ctx.eax = ApplyValueSets(ctx, guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// (instance, value) -> as the restart: restarts the tree's values.
GUEST_FUNCTION(0006D650) {
  ctx.eax = guest::Call(ctx, sub_00016F70,
                        {R(guest::Arg(ctx, 0) + model::kInstanceRoot), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

// (instance, value) -> 0: the same restart.
GUEST_FUNCTION(0006D720) {
  guest::Call(ctx, sub_00016F70,
              {R(guest::Arg(ctx, 0) + model::kInstanceRoot), guest::Arg(ctx, 1)});
  ctx.eax = 0;
  guest::Return(ctx);
}

// (instance) -> the effect camera of its model, or 0.
GUEST_FUNCTION(0006D740) {
  ctx.eax = Camera(ctx, R(guest::Arg(ctx, 0) + model::kInstanceResource));
  guest::Return(ctx);
}

// (resource name, flags) -> the effect camera of the loaded resource, or 0.
GUEST_FUNCTION(0006D780) {
  const uint32_t record =
      guest::Call(ctx, sub_00075220, {guest::Arg(ctx, 0), guest::Arg(ctx, 1) | 1});
  ctx.eax = Camera(ctx, record);
  guest::Return(ctx);
}

// () -> the number of view entries destroyed.
GUEST_FUNCTION(0006D7D0) {
  ctx.eax = DestroyViewEntries(ctx);
  guest::Return(ctx);
}

// (entry, value): the entry's cleanup carries the model it draws.
GUEST_FUNCTION(0006D870) {
  ctx.eax = guest::Call(ctx, sub_00028510, {guest::Arg(ctx, 0), 1, 0x5A1F0, guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

// (node): counts nodes and items up to the wanted ones.
GUEST_FUNCTION(0006DEE0) {
  CountingWalk(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (node): moves the nodes after the awaited one by the offset.
GUEST_FUNCTION(0006DF50) {
  OffsetWalk(guest::Arg(ctx, 0));
  guest::Return(ctx);
}
