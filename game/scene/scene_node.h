// SceneNode: one node of the game's transform hierarchy, an instance of
// SceneNodeClass (136 bytes, zero-filled before construct).
//
// +0 class, +4 u16 refs (extra holders; 0xFFFF released), +6 u16 locks,
// +8 next sibling, +12 parent, +16 first child, +20 flags, +24 attached
// object, +28 rotation (Euler x, y, z, or a quaternion continuing into +40),
// +44 scale, +56 translation, +68 world matrix (3x4, translation column at
// +80/+96/+112), +116 WorldScaleRecord, +120 frame offset MatrixRecord,
// +124 ValueNode, +128 NodeController chain, +132 template.
//
// SceneNodeTemplate (64 bytes, model data, read only): +0 class key, +4 flags,
// +8 first child, +12 next sibling, +16 attached-object description, +20
// rotation, +32 scale, +44 translation, +56 matrix or 0, +60 controller
// templates.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::scene {

// Node fields.
constexpr uint32_t kClass = 0, kRefs = 4, kLocks = 6, kNext = 8, kParent = 12, kFirstChild = 16,
                   kFlags = 20, kAttached = 24, kRotation = 28, kScale = 44, kTranslation = 56,
                   kWorld = 68, kWorldScale = 116, kFrameMatrix = 120, kValueNode = 124,
                   kControllers = 128, kTemplate = 132;
constexpr uint32_t kNodeSize = 136;
constexpr uint16_t kReleased = 0xFFFF;

// Template fields.
constexpr uint32_t kTplClassKey = 0, kTplFlags = 4, kTplFirstChild = 8, kTplNext = 12,
                   kTplAttached = 16, kTplRotation = 20, kTplScale = 32, kTplTranslation = 44,
                   kTplMatrix = 56, kTplControllers = 60;

// Flags.
constexpr uint32_t kFrameOffset = 0x1, kFrameRoot = 0x2, kInheritScale = 0x8, kHidden = 0x10,
                   kEmitter = 0x20, kDirty = 0x40, kSharedChildren = 0x1000,
                   kAttachedNotOwned = 0x4000, kQuaternion = 0x20000, kKindMask = 0x600000,
                   kAimKind = 0x200000, kHingeKind = 0x400000, kOffsetKind = 0x600000,
                   kManagedOutside = 0x800000, kNotDirtiedWithParent = 0x1000000,
                   kSettersKeepClean = 0x2000000, kPassSummary = 0x70000000;
constexpr uint32_t kSharedAttached = kEmitter | kAttachedNotOwned;

// The class and its globals.
constexpr uint32_t kSceneNodeClass = 0x14BFA8;
constexpr uint32_t kCategoryText = 0x13FCDC;
constexpr uint32_t kClassNameText = 0x140AB4;
constexpr uint32_t kDescriptorSize = 84;
constexpr uint32_t kNodeClassOverride = 0x9A1D54;  // g_scene_node_class
constexpr uint32_t kPropertyHandlers = 0x9A1D58;   // list of {next, function}
constexpr uint32_t kEmitterHook = 0x9A1D5C;
constexpr uint32_t kSoundHook = 0x9A1D60;
constexpr uint32_t kEffectHook = 0x9A1D64;
constexpr uint32_t kDrawingNode = 0x9A1D68;  // held with one reference

// Class slots of the node family.
enum NodeSlot : uint32_t {
  kCopyFromTemplate = 5,
  kLocalTransform = 6,
  kClear = 9,
  kSetProperty = 10
};

constexpr uint32_t kValueNodeHeld = 24;  // ValueNode +24: the node it holds

// NodeController control word.
constexpr uint32_t kControllerKind1 = 0x10000000, kControllerKind2 = 0x20000000,
                   kControllerKind4 = 0x40000000;

struct Node {
  uint32_t at;
  guest::Ref<uint32_t> cls() const { return guest::At<uint32_t>(at + kClass); }
  guest::Ref<uint16_t> refs() const { return guest::At<uint16_t>(at + kRefs); }
  guest::Ref<uint16_t> locks() const { return guest::At<uint16_t>(at + kLocks); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + kNext); }
  guest::Ref<uint32_t> parent() const { return guest::At<uint32_t>(at + kParent); }
  guest::Ref<uint32_t> first_child() const { return guest::At<uint32_t>(at + kFirstChild); }
  guest::Ref<uint32_t> flags() const { return guest::At<uint32_t>(at + kFlags); }
  guest::Ref<uint32_t> attached() const { return guest::At<uint32_t>(at + kAttached); }
  guest::Ref<uint32_t> world_scale() const { return guest::At<uint32_t>(at + kWorldScale); }
  guest::Ref<uint32_t> frame_matrix() const { return guest::At<uint32_t>(at + kFrameMatrix); }
  guest::Ref<uint32_t> value_node() const { return guest::At<uint32_t>(at + kValueNode); }
  guest::Ref<uint32_t> controllers() const { return guest::At<uint32_t>(at + kControllers); }
  guest::Ref<uint32_t> tpl() const { return guest::At<uint32_t>(at + kTemplate); }
  uint32_t world() const { return at + kWorld; }
};

// Dirty and not managed outside: the world matrix must be rebuilt before use.
inline bool Pending(uint32_t node) {
  return (guest::Read32(node + kFlags) & (kManagedOutside | kDirty)) == kDirty;
}

// Method slot k of an instance's class.
inline uint32_t SlotOf(uint32_t instance, uint32_t k) {
  return guest::Read32(guest::Read32(instance) + 40 + 4 * k);
}

// Destroys a class instance through its class's slots 2 (release) and 3.
void DestroyInstance(X86Context& ctx, uint32_t instance);
// Drops one reference to a class instance without the lock protocol; the
// last holder destroys it through its class's slots 2 and 3. Null is ignored.
void DropReference(X86Context& ctx, uint32_t instance);

}  // namespace game::scene

GUEST_DECLARE(00019010);  // SceneNodeClassRegister()
GUEST_DECLARE(00017110);  // NodeCreate() -> node or 0
GUEST_DECLARE(000186A0);  // NodeFromTemplate(template) -> root or 0
GUEST_DECLARE(0001869F);  // second entry of NodeFromTemplate
GUEST_DECLARE(00017330);  // edi template; (parent) -> node or 0
GUEST_DECLARE(00017380);  // slot 5: (node, template, parent) -> 0
GUEST_DECLARE(00017E40);  // NodeBindTemplate(node, template)
GUEST_DECLARE(000174E0);  // InstanceRelease(instance)
GUEST_DECLARE(00017560);  // InstanceUnlock(instance)
GUEST_DECLARE(00017B90);  // slot 9: clear(node)
GUEST_DECLARE(00017C20);  // slot 2: release(node)
GUEST_DECLARE(000171F0);  // slot 4: reset(class)
GUEST_DECLARE(000171C0);  // slot 1: construct(node)
GUEST_DECLARE(00017030);  // NodeAppendChild(parent, child)
GUEST_DECLARE(00017600);  // NodeReparent(node, parent or 0) -> former next
GUEST_DECLARE(00017090);  // NodePreviousSibling(node) -> node or 0
GUEST_DECLARE(000175B0);  // NodeReleaseFrom(node)
GUEST_DECLARE(00016FD0);  // eax node: pass summaries upward
GUEST_DECLARE(000170E0);  // NodeAttached(node) -> object or 0
GUEST_DECLARE(00017100);  // NodeFlags(node)
GUEST_DECLARE(00017130);  // -> drawing node
GUEST_DECLARE(00017660);  // NodeSetDrawing(node or 0)
GUEST_DECLARE(00017190);  // (function): emitter hook
GUEST_DECLARE(000171A0);  // (function): sound hook
GUEST_DECLARE(000171B0);  // (function): effect hook
GUEST_DECLARE(00018CA0);  // NodeTransform(node)
GUEST_DECLARE(00018D30);  // slot 6: NodeLocalTransform(node)
GUEST_DECLARE(00017B40);  // NodeMarkDirty(node)
GUEST_DECLARE(00017C90);  // (node, float) rotation x
GUEST_DECLARE(00017CC0);  // rotation y
GUEST_DECLARE(00017CF0);  // rotation z
GUEST_DECLARE(00017D20);  // scale x
GUEST_DECLARE(00017D50);  // scale y
GUEST_DECLARE(00017D80);  // scale z
GUEST_DECLARE(00017DB0);  // translation x
GUEST_DECLARE(00017DE0);  // translation y
GUEST_DECLARE(00017E10);  // translation z
GUEST_DECLARE(00017EE0);  // (node, mask): flags |= mask
GUEST_DECLARE(00017F20);  // (node, mask): over the subtree
GUEST_DECLARE(00017F80);  // (node, mask): flags &= ~mask
GUEST_DECLARE(00017FC0);  // (node, mask): over the subtree
GUEST_DECLARE(00017270);  // (node): dirty test
GUEST_DECLARE(000172F0);  // (node): dirty pre-pass over the subtree
GUEST_DECLARE(00017A40);  // (node): offset kind
GUEST_DECLARE(00017690);  // esi node: hinge kind
GUEST_DECLARE(00018760);  // edi node: aim and reach kind
GUEST_DECLARE(00018799);  // the aim and reach kind entered at its hinge-child search
GUEST_DECLARE(00017140);  // eax node -> eax hinge target or 0
GUEST_DECLARE(0001714A);  // eax first candidate -> eax target or 0
GUEST_DECLARE(00017230);  // (float) -> x87 clamped arc cosine
GUEST_DECLARE(00018710);  // (node): controller step
GUEST_DECLARE(00018160);  // slot 10: (node, id, value pointer)
