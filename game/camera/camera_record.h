// CameraRecord: the camera a script program owns (at least 404 bytes of the
// script's storage). The camera commands drive it, the per-frame update moves
// it by its mode, and the apply routine carries it onto a CameraView.
//
// Points are three floats x, y, z with y up; angles are turn units (65536 to
// a turn). Polar points are (angle a, angle b, distance).
#pragma once

#include <cstdint>
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"

namespace camera {

enum Field : uint32_t {
  kFlags = 0,               // u32, Flag bits
  kMode = 4,                // s32, selects the per-frame routine
  kUpdateCount = 8,         // s32, first-update counter
  kReserved12 = 12,         // 4 x u32, cleared; +16 and +20 are shown by the debug print
  kAttachNodeA = 28,        // s32, node of the attach actor's model
  kAttachNodeB = 32,        // s32, node of the opponent's model
  kAttachActor = 36,        // u32, ActorRecord carrying the attach nodes, 0 = none
  kShakePeriod = 40,        // s32, reload of kShakeCounter
  kShakeCounter = 44,       // s32, frames to the next shake step
  kDistanceScale = 48,      // float
  kDistanceScale2 = 52,     // float, used with flag 0x200 or 0x400
  kEyeHeightScale = 56,     // float
  kTargetHeightScale = 60,  // float
  kRoll = 64,               // s32
  kReserved68 = 68,         // s32, cleared
  kOrbitAngle = 72,         // s32, heading offset of the combatant camera
  kOrbitStep = 76,          // s32, added to kOrbitAngle every unpaused frame
  kPathFlags = 80,          // u32, PathFlag bits
  kFollowRate = 84,         // float, fraction of the way the view moves per frame
  kReserved88 = 88,         // u32, cleared; shown by the debug print as a float
  kEyePathStart = 92,       // s32 (the eye/target pairs are 4 bytes apart)
  kTargetPathStart = 96,
  kEyePathEnd = 100,
  kTargetPathEnd = 104,
  kEyePathKind = 108,
  kTargetPathKind = 112,
  kEyePathFrame = 116,
  kTargetPathFrame = 120,
  kActorCount = 124,   // s32, 0..4
  kReserved128 = 128,  // u32, cleared
  kActors = 132,       // 4 x u32 ActorRecord addresses
  kFov = 148,          // s32, full field of view
  kSide = 152,         // point: unit vector across the combatants' line
  kEye = 164,          // point
  kTarget = 176,       // point
  kShake = 212,        // point, decays by -0.8 a step
  kEyeFrom = 224,      // point (eye/target pairs are 12 bytes apart)
  kTargetFrom = 236,
  kEyeTo = 248,
  kTargetTo = 260,
  kEyeToPolar = 272,  // polar point
  kTargetToPolar = 284,
  kEyeFromPolar = 296,
  kTargetFromPolar = 308,
  kScratchPoint = 344,  // point converted from polar form
  kAttachMatrix = 356,  // 3 x 4 floats, translation at +368, +384, +400
};

enum Flag : uint32_t {
  kFovFollowsDistance = 0x8,
  kSnapOnce = 0x10,
  kPadCamera = 0x20,
  kSideFlip = 0x40,
  kReinitialise = 0x80,
  kSpecialState = 0x100,
  kLeanToFirst = 0x200,   // target 0.7 toward combatant 0
  kLeanToSecond = 0x400,  // target 0.3 toward combatant 0
  kDownHeading = 0x800,   // picks one of the two fixed headings
  kSnapAlways = 0x10000,
  kSecondDown = 0x20000,
  kFirstDown = 0x40000,
  kRiseWithHeight = 0x100000,
  kFocusOnPosition = 0x200000,
};

enum PathFlag : uint32_t {
  kEyeBlock = 0x1,
  kEyeRunning = 0x2,
  kEyeToFollows = 0x4,
  kEyeRelative = 0x8,
  kTargetBlock = 0x10,
  kTargetRunning = 0x20,
  kTargetToFollows = 0x40,
  kTargetRelative = 0x80,
  kUprightFrame = 0x100,
  kEyeFromOnce = 0x800,
  kTargetFromOnce = 0x1000,
};

// Limits of the field of view.
constexpr int32_t kFovMin = 1092;
constexpr int32_t kFovMax = 58254;

// Game-image floats shared by several camera routines.
constexpr uint32_t kZero = 0x13FC68;             // the zero of the early-out and length tests
constexpr uint32_t kUnit = 0x13FD18;             // one
constexpr uint32_t kHalf = 0x13FD00;             // one half
constexpr uint32_t kRadiansPerUnit = 0x13FD04;   // second factor of turn units to radians
constexpr uint32_t kFovUnitScale = 0x1419E8;     // turn units to the view's angle
constexpr uint32_t kDistanceUnits = 0x1419DC;    // scale of script distances and rates
constexpr uint32_t kPolarAngleScale = 0x1419E0;  // polar angles to turn units
constexpr uint32_t kFocusLift = 0x140DA4;        // focus height above the standing height
constexpr uint32_t kMirror = 0x140AA8;           // factor of a mirrored frame's first column

// Guest globals the camera reads.
constexpr uint32_t kActorTable = match_setup::kActorTable;
constexpr uint32_t kPauseWord = pads::pause::kWord;              // s16, 0 = running
constexpr uint32_t kDebugOptions = match_setup::kOptionsALevel;  // s16
constexpr uint32_t kPadStates = pads::kPlayerStates;             // PadPortState of port n at +64 n

// ActorRecord fields the camera reads.
enum ActorField : uint32_t {
  kActorOpponent = 56,
  kActorModel = 264,
  kActorMirrorByte = 268,
  kActorState288 = 288,
  kActorState292 = 292,  // negative: down
  kActorStandHeight = 340,
  kActorPosition = 380,
};

// ModelInstance and node fields on the way to a node's world matrix.
constexpr uint32_t kModelNodeTable = 36;  // table whose first s16 counts the nodes
constexpr uint32_t kModelNodes = 56;      // array of 180-byte ModelNodes
constexpr uint32_t kModelNodeSize = 180;
constexpr uint32_t kNodeScene = 168;  // the ModelNode's SceneNode
constexpr uint32_t kSceneWorld = 68;  // 3 x 4 world matrix of a SceneNode

}  // namespace camera
