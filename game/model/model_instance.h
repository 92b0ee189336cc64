// ModelInstance and ModelNode: the fields other subsystems read of a model
// made from a model description. Extend this header; never copy it.
//
// ModelInstance: +0 flags, +48 root SceneNode, +52 s32 node count, +56 node
// array (ModelNode records), +108 3x4 matrix receiving the root node's world
// matrix.
// ModelNode (180 bytes): +0 flags, +168 its SceneNode.
#pragma once

#include <cstdint>

namespace game::model {

constexpr uint32_t kInstanceFlags = 0;
constexpr uint32_t kInstanceRoot = 48;
constexpr uint32_t kInstanceNodeCount = 52;
constexpr uint32_t kInstanceNodes = 56;
constexpr uint32_t kInstanceRootMatrix = 108;
constexpr uint32_t kModelNodeSize = 180;
constexpr uint32_t kModelNodeFlags = 0;
constexpr uint32_t kModelNodeScene = 168;

// Instance flags.
constexpr uint32_t kRefreshEachPending = 0x10;  // rebuild pending nodes in array order
constexpr uint32_t kRefreshByWalk = 0x20;       // rebuild pending nodes by a tree walk
constexpr uint32_t kUpdateWalkRoot = 0x40;      // the root step is the per-frame update walk
constexpr uint32_t kFrozenWhilePaused = 0x08000000;
constexpr uint32_t kRootStepPaused = 0x10000000;

// ModelNode flags.
constexpr uint32_t kNodeHold = 0x2;       // the change bits are left alone
constexpr uint32_t kNodeChanged = 0x1C0;  // pose data changed
}  // namespace game::model
