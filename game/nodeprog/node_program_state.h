// NodeProgramState: one 128-byte record per ModelNode of an instance that runs
// node programs (the array at ModelInstance +256). Scripts address its fields
// by offset, so the layout is fixed.
//
// +0 options, +4 flags, +8 pc (current 16-byte instruction), +12 description
// (NodeDescription), +16 targetNode, +20 orientation (direction x, y, z and
// roll), +36 velocity, +52 direction (four floats each), +68 lastPosition
// (three floats), +80 parentNode, +84 restAngle, i16 +88 jitterIndex, i16 +90
// modeBits, 3 x i16 +92 shorts, 5 x i16 +98 links (-1 empty), 4 x float +108
// params, +124 userWord.
#pragma once

#include <cstdint>

#include "game/model/model_instance.h"
#include "runtime/cpu/guest_memory.h"

namespace game::nodeprog {

constexpr uint32_t kStateSize = 128;

constexpr uint32_t kOptions = 0;
constexpr uint32_t kFlags = 4;
constexpr uint32_t kPc = 8;
constexpr uint32_t kDescription = 12;
constexpr uint32_t kTargetNode = 16;
constexpr uint32_t kOrientation = 20;
constexpr uint32_t kVelocity = 36;
constexpr uint32_t kDirection = 52;
constexpr uint32_t kLastPosition = 68;
constexpr uint32_t kParentNode = 80;
constexpr uint32_t kRestAngle = 84;
constexpr uint32_t kJitterIndex = 88;
constexpr uint32_t kModeBits = 90;
constexpr uint32_t kShorts = 92;
constexpr uint32_t kLinks = 98;
constexpr uint32_t kLinkCount = 5;
constexpr uint32_t kParams = 108;
constexpr uint32_t kUserWord = 124;

// flags
constexpr uint32_t kRunning = 0x1;
constexpr uint32_t kRequest = 0x2;
constexpr uint32_t kSecondary = 0x4;
constexpr uint32_t kStarted = 0x8;
constexpr uint32_t kOnceRestAngle = 0x10;
constexpr uint32_t kStartOption10 = 0x20;
constexpr uint32_t kFloorContact = 0x40;
constexpr uint32_t kCollisionContact = 0x100;
constexpr uint32_t kStoppedLow = 0x200;
constexpr uint32_t kStoppedHigh = 0x400;
constexpr uint32_t kReinitialise = 0x2000;
constexpr uint32_t kStartOption4 = 0x4000;
constexpr uint32_t kResetScale = 0x8000;
constexpr uint32_t kPoseFromPc = 0x2000000;
constexpr uint32_t kShapeMarked = 0x20000000;
constexpr uint32_t kShapeLinked = 0x40000000;
constexpr uint32_t kOrientationRewritten = 0x80000000;

// Guest globals.
constexpr uint32_t kOptionMask = 0x9A7500;    // NodeProgramOptionMask
constexpr uint32_t kShapeSetList = 0x9C1388;  // the node programs' NodeShapeSet list

// SceneNode fields the node programs read.
constexpr uint32_t kSceneParent = 12;
constexpr uint32_t kSceneWorld = 68;
constexpr uint32_t kSceneController = 128;

inline uint32_t StateArray(uint32_t instance) {
  return guest::Read32(instance + model::kInstanceNodePrograms);
}
inline int32_t NodeCount(uint32_t instance) {
  return static_cast<int32_t>(guest::Read32(instance + model::kInstanceNodeCount));
}
inline uint32_t Nodes(uint32_t instance) {
  return guest::Read32(instance + model::kInstanceNodes);
}

// Whether `node` names a ModelNode of the instance; an index outside the node
// array is ignored everywhere rather than addressing past the array.
inline bool HasNode(uint32_t instance, uint32_t node) {
  return static_cast<int32_t>(node) >= 0 && static_cast<int32_t>(node) < NodeCount(instance);
}

// The state of `node`, or 0 without a state array or for a node outside the
// array.
inline uint32_t StateOf(uint32_t instance, uint32_t node) {
  const uint32_t states = StateArray(instance);
  if (states == 0 || !HasNode(instance, node)) return 0;
  return states + kStateSize * node;
}

inline guest::Ref<uint32_t> Flags(uint32_t state) {
  return guest::At<uint32_t>(state + kFlags);
}
inline int16_t Link(uint32_t state, uint32_t k) {
  return static_cast<int16_t>(guest::Read16(state + kLinks + 2 * k));
}

}  // namespace game::nodeprog
