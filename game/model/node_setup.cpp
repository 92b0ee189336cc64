// A new instance's ModelNodes: reset to the default pose, tied to the
// SceneNode and the attached item the model's maps name, given the bind
// matrix of the SceneNode's template, and handed to the model-node
// transform through the SceneNode class's slot 6.
#include "game/maths/constants.h"
#include "game/maths/matrix_basic.h"
#include "game/model/model_instance.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::model;
namespace scene = game::scene;

namespace {

// Prepares the ModelNodes of an instance and switches their link to the scene on and off. 0006E590
// resets each node, finds its SceneNode and item with a walk from the instance's root, and builds
// the bind matrix from the SceneNode's template. The walk's requests and results pass through
// fixed guest words, so they are set before each walk and read right after it. 0006E740 then
// applies one of four operations to each node that has a SceneNode, so it relies on the setup
// having run. Attach and detach are a pair that swaps the SceneNode's template word with the
// ModelNode's address and back.
constexpr uint32_t kAttach = 0x6E790, kDetach = 0x6E7BB, kSetEuler = 0x6E7D7, kClearEuler = 0x6E7DE;
constexpr uint32_t kOperationBodies[] = {kAttach, kDetach, kSetEuler, kClearEuler};
constexpr guest::JumpTable kOperations{"model node operations", kNodeOperations, kOperationBodies};
constexpr uint32_t kOperationCount = 4;
// The bits of 1.0f, so that scales can be compared as words.
constexpr uint32_t kOne = 0x3F800000;

// Map value i, or -1 beyond the map's count or without a map.
int32_t MapValue(uint32_t map, uint32_t i) {
  if (map == 0) return -1;
  // A map is a signed 16-bit count followed by signed 16-bit values, so value 3 is at byte 8. A
  // stored 0xFFFF also reads as -1.
  const int32_t count = static_cast<int16_t>(guest::Read16(map));
  if (static_cast<int32_t>(i) >= count) return -1;
  return static_cast<int16_t>(guest::Read16(map + 2 + 2 * i));
}

// A template with unit scale and zero translation and angles places
// nothing: the bind matrix stays identity.
bool NeutralBind(uint32_t tpl) {
  for (uint32_t w : {scene::kTplScale, scene::kTplScale + 4, scene::kTplScale + 8}) {
    if (guest::Read32(tpl + w) != kOne) return false;
  }
  const float zero = guest::ReadF32(maths::kZero);
  for (uint32_t w : {scene::kTplTranslation, scene::kTplTranslation + 4, scene::kTplTranslation + 8,
                     scene::kTplRotation, scene::kTplRotation + 4, scene::kTplRotation + 8}) {
    // Compared as floats, not as bits, so -0.0 counts as zero.
    if (guest::ReadF32(tpl + w) != zero) return false;
  }
  return true;
}

void SetUpNode(X86Context& ctx, uint32_t inst, uint32_t node, uint32_t i) {
  // The reset clears the owner and replaces the flags, so it must come before the writes below.
  guest::Call(ctx, sub_000730A0, {node, 0});
  const int32_t f = MapValue(guest::Read32(inst + kInstanceNodeMap), i);
  const int32_t h = MapValue(guest::Read32(inst + kInstanceItemMap), i);
  guest::Write32(kWalkWantedNode, static_cast<uint32_t>(f));
  guest::Write32(kWalkWantedItem, static_cast<uint32_t>(h));
  guest::Write32(node + kModelNodeOwner, inst);
  // With neither number mapped there is nothing to find; the scene and item words stay 0 and the
  // bind matrix identity, as the reset left them.
  if (f < 0 && h < 0) return;
  for (uint32_t w : {kWalkItemCounter, kWalkFoundNode, kWalkFoundItem, kWalkCounter}) {
    // Without this, a number the walk does not find would leave the node with the result of the
    // previous walk.
    guest::Write32(w, 0);
  }
  guest::Call(ctx, sub_00016E70, {guest::Read32(inst + kInstanceRoot), kSetUpWalk, 0});
  const uint32_t scene_node = guest::Read32(kWalkFoundNode);
  guest::Write32(node + kModelNodeScene, scene_node);
  guest::Write32(node + kModelNodeItem, guest::Read32(kWalkFoundItem));
  if (f < 0) return;
  // A number the walk did not find, or a node without a template, has no
  // bind record: the bind stays identity.
  const uint32_t tpl = scene_node != 0 ? guest::Read32(scene_node + scene::kTemplate) : 0;
  if (tpl == 0 || NeutralBind(tpl)) {
    guest::Call(ctx, sub_000327E0, {node + kModelNodeBind});
    return;
  }
  // 0006E2B0 multiplies the bind matrix in only when this flag is set, so identity binds cost no
  // product.
  guest::Write32(node + kModelNodeFlags, guest::Read32(node + kModelNodeFlags) | kNodeBind);
  guest::Call(ctx, sub_0001BB90,
              {node + kModelNodeBind, tpl + scene::kTplScale, tpl + scene::kTplRotation,
               tpl + scene::kTplTranslation, 0});
}

void Operate(X86Context& ctx, uint32_t mode, uint32_t node, uint32_t s) {
  switch (kOperations.Case(mode)) {
    case 0:  // attach
      guest::Call(ctx, sub_00017EE0, {s, kSceneAttached});
      // The template must be saved before the next line overwrites it. A second attach without a
      // detach between them would save the ModelNode's own address instead.
      guest::Write32(node + kModelNodeSavedTemplate, guest::Read32(s + scene::kTemplate));
      guest::Write32(s + scene::kTemplate, node);
      // This patches the class record, which all SceneNodes of that class share. Detaching does
      // not restore it; the kSceneAttached flag decides for each node which transform runs.
      guest::Write32(guest::Read32(s + scene::kClass) + 40 + 4 * scene::kLocalTransform,
                     kModelNodeTransform);
      break;
    case 1:  // detach
      guest::Call(ctx, sub_00017F80, {s, kSceneAttached});
      guest::Write32(s + scene::kTemplate, guest::Read32(node + kModelNodeSavedTemplate));
      break;
    case 2:
      // Bits 0x2 and 0x4 are set together here and cleared together by the next operation.
      guest::Write32(node + kModelNodeFlags, guest::Read32(node + kModelNodeFlags) | 6);
      break;
    case 3:
      guest::Write32(node + kModelNodeFlags, guest::Read32(node + kModelNodeFlags) & ~6u);
      break;
    default:
      kOperations.Call(ctx, mode, {});
      break;
  }
}

}  // namespace

GUEST_FUNCTION(0006E590) {
  const uint32_t inst = guest::Arg(ctx, 0);
  const uint32_t nodes = guest::Read32(inst + kInstanceNodes);
  const int32_t n = static_cast<int32_t>(guest::Read32(inst + kInstanceNodeCount));
  for (int32_t i = 0; i < n; ++i) {
    SetUpNode(ctx, inst, ModelNodeAt(nodes, static_cast<uint32_t>(i)), static_cast<uint32_t>(i));
  }
  // Marks the first node as root, after the loop because the reset of that node would drop the
  // flag.
  guest::Write32(nodes + kModelNodeFlags, guest::Read32(nodes + kModelNodeFlags) | kNodeRoot);
  guest::Return(ctx);
}

GUEST_FUNCTION(000730A0) {
  const uint32_t node = guest::Arg(ctx, 0);
  for (uint32_t w : {kModelNodeOwner, kModelNodeScene, kModelNodeSavedTemplate, kModelNodeItem}) {
    guest::Write32(node + w, 0);
  }
  // Replaces the whole flag word, so root, bind and any other flags are gone after a reset.
  guest::Write32(node + kModelNodeFlags, kNodeChanged);
  guest::Call(ctx, sub_000327E0, {node + kModelNodeMatrix});
  guest::Call(ctx, sub_000327E0, {node + kModelNodeBind});
  // Sixteen words, 64 bytes, fill the pose from the position field on.
  for (uint32_t i = 0; i < 16; ++i) {
    guest::Write32(node + kModelNodePosition + 4 * i, guest::Read32(kDefaultPose + 4 * i));
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0006E740) {
  const uint32_t inst = guest::Arg(ctx, 0), mode = guest::Arg(ctx, 1);
  const uint32_t nodes = guest::Read32(inst + kInstanceNodes);
  const int32_t n = static_cast<int32_t>(guest::Read32(inst + kInstanceNodeCount));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t node = ModelNodeAt(nodes, static_cast<uint32_t>(i));
    const uint32_t s = guest::Read32(node + kModelNodeScene);
    // The mode is unsigned, so 4 and above, including a passed -1, change nothing.
    if (s != 0 && mode < kOperationCount) Operate(ctx, mode, node, s);
  }
  guest::Return(ctx);
}
