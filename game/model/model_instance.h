// ModelInstance and ModelNode: one placed copy of a model from a model
// resource, and one record per animated part of it. Scripts and the other
// subsystems address these fields by offset, so the layouts are fixed.
// Extend this header; never copy it.
//
// ModelInstance (288-byte header, the ModelNodes follow in the same GameHeap
// block): +0 flags, +4 list node {item = the instance, previous, next}, +16
// sub-instance chain node {item, previous, next} (item 1 while the instance
// heads its own chain), +28 model resource record, +32 model entry, +36 node
// map, +40 item map (each a signed 16-bit count and one signed 16-bit value
// per node, or 0), +44 EntryRecord owning the tree or 0, +48 root SceneNode,
// +52 s32 node count, +56 node array or 0, +60 a 3x4 matrix the pose copy
// carries, +108 last root world matrix, +156 root offset matrix, +204 root
// pose matrix, +252 parent matrix address or 0, +256 node-program states,
// +260/+264 shape sets, +272/+276 held resource objects, +280/+284 words
// paired with them.
//
// ModelNode (180 bytes): +0 flags, +4 position, +20 scale, +36 direction and
// roll (+48), +52 Euler angles (each four floats, the fourth unused), +68 a
// 3x4 matrix, +116 bind matrix, +164 owning instance, +168 its SceneNode or
// 0, +172 the SceneNode's +132 before the node was attached, +176 its
// attached item or 0.
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_function.h"

namespace game::model {

// Instance fields.
constexpr uint32_t kInstanceFlags = 0;
constexpr uint32_t kInstanceListNode = 4;
constexpr uint32_t kInstanceChain = 16;
constexpr uint32_t kInstanceResource = 28;
constexpr uint32_t kInstanceEntry = 32;
constexpr uint32_t kInstanceNodeMap = 36;
constexpr uint32_t kInstanceItemMap = 40;
constexpr uint32_t kInstanceOwnerEntry = 44;
constexpr uint32_t kInstanceRoot = 48;
constexpr uint32_t kInstanceNodeCount = 52;
constexpr uint32_t kInstanceNodes = 56;
constexpr uint32_t kInstanceMatrix = 60;
constexpr uint32_t kInstanceRootMatrix = 108;
constexpr uint32_t kInstanceOffset = 156;
constexpr uint32_t kInstancePose = 204;
constexpr uint32_t kInstanceParentMatrix = 252;
constexpr uint32_t kInstanceNodePrograms = 256;
constexpr uint32_t kInstanceShapes = 260, kInstanceShapes2 = 264;
constexpr uint32_t kInstanceHeld = 272, kInstanceHeld2 = 276;
constexpr uint32_t kInstanceHeldWord = 280, kInstanceHeldWord2 = 284;
constexpr uint32_t kInstanceHeaderSize = 288;
// The offset matrix's translation words.
constexpr uint32_t kOffsetX = kInstanceOffset + 12, kOffsetY = kInstanceOffset + 28,
                   kOffsetZ = kInstanceOffset + 44;

// List and chain nodes: {item, previous, next}; item 1 marks the head.
constexpr uint32_t kChainItem = 0, kChainPrevious = 4, kChainNext = 8;
constexpr uint32_t kHeadItem = 1;

// ModelNode fields.
constexpr uint32_t kModelNodeSize = 180;
constexpr uint32_t kModelNodeFlags = 0;
constexpr uint32_t kModelNodePosition = 4;
constexpr uint32_t kModelNodeScale = 20;
constexpr uint32_t kModelNodeDirection = 36;
constexpr uint32_t kModelNodeRoll = 48;
constexpr uint32_t kModelNodeAngles = 52;
constexpr uint32_t kModelNodeMatrix = 68;
constexpr uint32_t kModelNodeBind = 116;
constexpr uint32_t kModelNodeOwner = 164;
constexpr uint32_t kModelNodeScene = 168;
constexpr uint32_t kModelNodeSavedTemplate = 172;
constexpr uint32_t kModelNodeItem = 176;

// Instance flags.
constexpr uint32_t kRefreshEachPending = 0x10;  // rebuild pending nodes in array order
constexpr uint32_t kRefreshByWalk = 0x20;       // rebuild pending nodes by a tree walk
constexpr uint32_t kUpdateWalkRoot = 0x40;      // the root step is the per-frame update walk
constexpr uint32_t kYawAxes = 0x400;            // root setters: x, y, z in order, turns about y
constexpr uint32_t kOwnsChain = 0x10000;        // release frees the sub-instance chain too
constexpr uint32_t kNotSelectable = 0x20000;
constexpr uint32_t kFrozenWhilePaused = 0x08000000;
constexpr uint32_t kRootStepPaused = 0x10000000;

// ModelNode flags.
constexpr uint32_t kNodeNoMotion = 0x1;
constexpr uint32_t kNodeHold = 0x2;        // the SceneNode keeps its own fields; change bits stay
constexpr uint32_t kNodeEuler = 0x4;       // the Euler angles are given
constexpr uint32_t kNodeRoot = 0x8;        // the instance's offset matrix applies
constexpr uint32_t kNodeRootFresh = 0x10;  // root world matrix from the root recompute
constexpr uint32_t kNodeBind = 0x20;       // the bind matrix applies
constexpr uint32_t kNodeChanged = 0x1C0;   // pose data changed
constexpr uint32_t kNodeRecomputed = kNodeRootFresh | kNodeChanged;

// SceneNode flag of a node attached to a ModelNode (its +132 is the node).
constexpr uint32_t kSceneAttached = 0x8000;
// SceneNode flags a node's attached items are not counted under.
constexpr uint32_t kSceneUncountedItems = 0x4020;

// Guest globals.
constexpr uint32_t kInstanceCount = 0x9C12C0;  // i16
constexpr uint32_t kInstanceList = 0x9C12C4;   // end marker {1, last, first}
constexpr uint32_t kRenderSetting = 0x9A6018;  // current render-setting object or 0
constexpr uint32_t kGameOptions = match_setup::kOptionsAFlags;
constexpr uint32_t kRenderSettingOn = 0x100;

// Scratch words of the set-up and carry-over walks.
constexpr uint32_t kWalkFoundItem = 0x9A5FFC;
constexpr uint32_t kWalkCounter = 0x9A6000;
constexpr uint32_t kWalkWantedItem = 0x9A6004;
constexpr uint32_t kWalkFoundNode = 0x9A6008;
constexpr uint32_t kWalkWantedNode = 0x9A600C;
constexpr uint32_t kWalkItemCounter = 0x9A6010;
constexpr uint32_t kWalkDelta = 0x9A5FD8;  // x; y at +16, z at +32

// Game-image data read at run time.
constexpr uint32_t kDefaultPose = 0x14DE20;    // sixteen words: position, scale, direction, angles
constexpr uint32_t kNodeOperations = 0x6E808;  // four-entry jump table
constexpr uint32_t kRollToAngle = 0x143098;

// Model resource record: +40 table of lists {+0 model list, +8 light list,
// +12 render-setting record}, +44 map table (two words per model).
constexpr uint32_t kResourceFlags = 0, kResourceName = 20, kResourceLists = 40, kResourceMaps = 44;
constexpr uint32_t kListsModels = 0, kListsLights = 8, kListsRenderSetting = 12;

// Walk callbacks and the node transform, handed over by guest address.
constexpr uint32_t kSetUpWalk = 0x6DEE0;      // (node, argument, kind): numbers nodes and items
constexpr uint32_t kCarryOverWalk = 0x6DF50;  // (node, ...): moves nodes after the start node
constexpr uint32_t kModelNodeTransform = 0x6E2B0;

// The ModelNode i of an instance (i is not checked).
inline uint32_t ModelNodeAt(uint32_t nodes, uint32_t i) {
  return nodes + kModelNodeSize * i;
}

}  // namespace game::model

GUEST_DECLARE(000728F0);  // () instance list initialised
GUEST_DECLARE(00072820);  // () -> live instance count
GUEST_DECLARE(00072830);  // (n) -> n-th live instance or 0
GUEST_DECLARE(00072870);  // (instance or 0) -> it, or the list's end marker
GUEST_DECLARE(00072920);  // (name, index, flags) -> instance or 0
GUEST_DECLARE(0006E590);  // (instance, ignored): node set-up
GUEST_DECLARE(000730A0);  // (node): reset
GUEST_DECLARE(0006E740);  // (instance, mode): node operation on every node with a SceneNode
GUEST_DECLARE(00072B00);  // (instance or 0): release, with its chain when it owns one
GUEST_DECLARE(00072BD0);  // () every instance released
GUEST_DECLARE(00072C10);  // (owner, n) -> n: sub-instances
GUEST_DECLARE(00072890);  // (owner, n) -> selected instance or 0
GUEST_DECLARE(0006DFF0);  // ecx direction, esi out, edi scale or 0; (translation)
GUEST_DECLARE(0006E200);  // eax out, ecx SceneNode; (ModelNode): pose to node, local matrix
GUEST_DECLARE(0006E2B0);  // (SceneNode): model-node transform, class slot 6
GUEST_DECLARE(0006DFB0);  // (dst, src): four words
GUEST_DECLARE(0006DFD0);  // (out, a, b): out = a x b
GUEST_DECLARE(0006EA00);  // (instance, keep pose): root world matrix recomputed
GUEST_DECLARE(0006EA90);  // (instance, angle): offset rotation set about the root
GUEST_DECLARE(0006EC50);  // (instance, angle): offset turned about the root
GUEST_DECLARE(0006EE60);  // (instance, vector): offset moved
GUEST_DECLARE(0006F120);  // (instance, point): root placed at the point
GUEST_DECLARE(0006EF00);  // (instance) -> 16-bit heading
GUEST_DECLARE(0006EF30);  // (instance, out) -> out: root world position
GUEST_DECLARE(0006EF70);  // (dst, src, n): matrices and n node poses copied
GUEST_DECLARE(0006F080);  // (instance): root move carried over to the tree
GUEST_DECLARE(0006E820);  // (instance, ignored): pose changes to dirtiness, tree pass
GUEST_DECLARE(0006E8B0);  // (instance, ignored): every model node's SceneNode dirty
GUEST_DECLARE(0006E900);  // (instance): refresh
GUEST_DECLARE(0006E9A0);  // (instance): full refresh
GUEST_DECLARE(0006F210);  // (instance) -> render-setting object or 0
GUEST_DECLARE(0006F2D0);  // (name, flags) -> render-setting object or 0
GUEST_DECLARE(0006F240);  // () -> render-setting entries deleted
GUEST_DECLARE(0006F290);  // () kept setting applied when switched on
GUEST_DECLARE(0006F2C0);  // () zero setting applied
GUEST_DECLARE(0006F320);  // (record): the record's setting applied and kept
GUEST_DECLARE(00072390);  // (record) -> non-zero words of the list at record +8
