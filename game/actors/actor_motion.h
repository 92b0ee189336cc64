// ActorMotionBlock: the 25 words at +428..+527 of an ActorRecord that carry a
// fighter's speeds and this frame's displacement and turn, with the aim and
// situation results next to it. Angles are 16-bit fractions of a turn kept in
// 32-bit words; positions and speeds are floats.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::actors {

constexpr uint32_t kMotionBlock = 428, kMotionBlockWords = 25;
constexpr uint32_t kMotionFlags = 428;  // 0x1 moved, 0x2 turn pending, 0x4 turn outside the window
constexpr uint32_t kPushAngle = 432, kPushSpeed = 436, kPushChange = 440;
constexpr uint32_t kVerticalSpeed = 444, kVerticalAccel = 448;
constexpr uint32_t kAirAngle = 452, kAirSpeed = 456, kAirChange = 460;
constexpr uint32_t kPushBAngle = 464, kPushBSpeed = 468, kPushBFactor = 472;
constexpr uint32_t kTurnWindow = 476, kMotionShown = 480, kCountdown = 488;
constexpr uint32_t kDisplacement = 492;  // three floats
constexpr uint32_t kRootOffset = 508;    // three floats
constexpr uint32_t kTurn = 524;
// Aim and situation results.
constexpr uint32_t kRefAngle = 404, kRefDistance = 408, kElevation = 416, kMidDistance = 420;

// ModelInstance and ModelNode fields the motion reads: the node array, each
// node's SceneNode with its world translation, and node 0's own angle.
constexpr uint32_t kModelNodes = 56, kModelNodeBytes = 180, kNodeScene = 168, kNodeAngle = 48;
constexpr uint32_t kSceneX = 80, kSceneY = 96, kSceneZ = 112;
constexpr uint32_t kPoseX = 200, kPoseY = 168, kPoseZ = 184;  // the root pose, in move order

// The two scales that turn node 0's own angle into angle units.
constexpr uint32_t kNodeAngleScaleA = 0x143098, kNodeAngleScaleB = 0x1419E0;

inline uint32_t ModelNode(uint32_t model, uint32_t index) {
  return guest::Read32(model + kModelNodes) + kModelNodeBytes * index;
}
inline uint32_t NodeScene(uint32_t model, uint32_t index) {
  return guest::Read32(ModelNode(model, index) + kNodeScene);
}

// An angle difference kept as a 16-bit angle, widened with its sign.
inline uint32_t Angle16(uint32_t v) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}

// Node 0's own angle of the actor's model times the float at `scale`,
// truncated to an integer.
int32_t NodeAngle(X86Context& ctx, uint32_t actor, uint32_t scale);

}  // namespace game::actors

GUEST_DECLARE(00051CD0);  // (actor, v) -> (int16)(v - node angle x scale A)
GUEST_DECLARE(00051D00);  // (actor, angle) -> signed 16-bit angle difference
