// The secondary motion of marked nodes: the NodeDescription record of a node
// (game data), the shared work area of the step, and the guest data the
// stages read.
//
// NodeDescription: +0 flag word, +4 vertical push, +8 inertia gain, +12 goal
// weight, +16 jitter gain (simple mode: velocity clamp), +20 integrator gain,
// i16 +24..+30 angle limits, i16 +32 rest reference (node index, or negative:
// a rest angle), bytes +34/+35 two node indices (also one i16 at +34).
#pragma once

#include <cstdint>

#include "game/model/model_instance.h"
#include "game/nodeprog/node_program_state.h"
#include "runtime/cpu/context.h"

namespace game::nodeprog {

// NodeDescription fields and flag bits.
constexpr uint32_t kDescVertical = 4, kDescInertia = 8, kDescGoal = 12, kDescJitter = 16,
                   kDescGain = 20, kDescTurnGain = 24, kDescMaxTilt = 26, kDescTurnLow = 28,
                   kDescTurnHigh = 30, kDescRest = 32, kDescNodes = 34;
constexpr uint32_t kDescAngleKind = 0xF;
constexpr uint32_t kDescInertiaMode = 0x10;
constexpr uint32_t kDescVelocityMode = 0x20;
constexpr uint32_t kDescFloor = 0x40;
constexpr uint32_t kDescNoSecondary = 0x100;
constexpr uint32_t kDescSpread = 0x200;
constexpr uint32_t kDescAxisPush = 0x2000;
constexpr uint32_t kDescReference = 0x20000;
constexpr uint32_t kDescSimpleClamp = 0x1000000;
constexpr uint32_t kDescSimpleDamp = 0x2000000;
constexpr uint32_t kDescPushTilt = 0x4000000;
constexpr uint32_t kDescPushTiltNegative = 0x8000000;

// NodeStepScratch.
constexpr uint32_t kStepFrame = 0x9C07A0;
constexpr uint32_t kStepFrameInverse = 0x9C07D0;
constexpr uint32_t kStepFrameFull = 0x9C0800;
constexpr uint32_t kStepPush = 0x9C0B20;
constexpr uint32_t kStepTemp = 0x9C0B30;
constexpr uint32_t kStepPosition = 0x9C0BA0;
constexpr uint32_t kStepDelta = 0x9C0BB0;
constexpr uint32_t kStepSavedWorld = 0x9C0860;

// The runner's globals.
constexpr uint32_t kJitterVectors = 0x9A7468;  // 2 groups x 4 vectors x 4 floats
constexpr uint32_t kJitterScales = 0x9A74E8;
constexpr uint32_t kCaller = 0x9A74F8;
constexpr uint32_t kCallerHeight = 0x9A74FC;
constexpr uint32_t kGoalVector = 0x960E80;
constexpr uint32_t kContactVector = 0x9C0AA0;
constexpr uint32_t kCallerCollision = 288;  // word of the caller record

// Game-image floats.
constexpr uint32_t kQuarterWeight = 0x13FD00;  // K: jitter, contact and floor scale
constexpr uint32_t kInertiaScale = 0x140DA4;
constexpr uint32_t kHalfTurn = 0x147BD8;
constexpr uint32_t kFullTurn = 0x144734;
constexpr uint32_t kLengthScale = 0x1419DC;

inline uint32_t DescriptionOf(uint32_t state) {
  return guest::Read32(state + kDescription);
}
inline uint32_t DescriptionFlags(uint32_t state) {
  return guest::Read32(DescriptionOf(state));
}
inline uint32_t NodeAt(uint32_t nodes, uint32_t index) {
  return model::ModelNodeAt(nodes, index);
}
// The world matrix of a ModelNode's SceneNode.
inline uint32_t WorldOf(uint32_t node) {
  return guest::Read32(node + model::kModelNodeScene) + kSceneWorld;
}
// Whether `index` names a node of the array's instance (its owner, ModelNode
// +164); description data naming any other node is skipped.
inline bool NodeInArray(uint32_t nodes, int32_t index) {
  const uint32_t owner = guest::Read32(nodes + model::kModelNodeOwner);
  return index >= 0 && (owner == 0 || index < NodeCount(owner));
}

// The stages (secondary_stages.cpp, angle_limits.cpp), as their guest
// entries run them; the step calls the entries.
void FrameAndInertia(X86Context& ctx, uint32_t frame_node, uint32_t state);
void JitterPush(X86Context& ctx, uint32_t state, uint32_t node, uint32_t push);
void SpreadAndAxisPush(X86Context& ctx, uint32_t nodes, uint32_t state, uint32_t index,
                       uint32_t push);
void RestAngleOnce(X86Context& ctx, uint32_t nodes, uint32_t state, uint32_t index);
void CollisionPush(X86Context& ctx, uint32_t instance, uint32_t state, uint32_t push);
void FloorPush(X86Context& ctx, uint32_t state, uint32_t node, uint32_t push);
void IntegrateOrientation(X86Context& ctx, uint32_t nodes, uint32_t states, uint32_t index,
                          uint32_t push);
void LimitAngles(X86Context& ctx, uint32_t nodes, uint32_t state, uint32_t push);
// The whole step of one node (secondary_step.cpp), as sub_000ADD50 runs it.
void SecondaryStep(X86Context& ctx, uint32_t instance, uint32_t states, uint32_t nodes,
                   uint32_t index);

}  // namespace game::nodeprog
