// ActorRecord: the record a fighter's scripts and the scene's object scripts
// act on. Only the fields read so far are named here; later readers add
// theirs to this list.
//
//   +56   opponent's ActorRecord
//   +264  ModelInstance
//   +268  ModelPartMap (byte 0 bit 4: the actor faces the other way)
//   +340  float, ground height
//   +400, +412, +632  u16 yaw parts; their sum is the facing yaw
//   +636  spark value
//   +640  pitch
//   +2036 kind word
#pragma once

#include <cstdint>

namespace game::actors {

constexpr uint32_t kActorOpponent = 56, kActorInstance = 264, kActorPartMap = 268,
                   kActorHeight = 340, kActorYaw0 = 400, kActorYaw1 = 412, kActorYaw2 = 632,
                   kActorSpark = 636, kActorPitch = 640, kActorKind = 2036;

// The fields the per-frame steps share (their own blocks are described with
// them: the motion block in actor_motion.h, the input block in
// button_input.h, the command slots in command_matching.h).
//
//   +0    flags: 0x1 present, 0x4 first reset done, 0x10 input off, 0x200 pair
//         settled this frame, 0x400 pair moved this frame, 0x4000 one win short
//   +4    id, the controller port 0..3
//   +16   not 0: the pad word is used as it is
//   +32   state; its phase is state / 16
//   +36   win counter
//   +44   record whose word +40 the release clears
//   +48   record an opponent's +52 takes; its +24 record holds the data base
//   +52   the opponent's +48 record
//   +60   input-override record
//   +72   four 48-byte part records: +0 model, +8 heap block, +12 and +16
//         shape sets of the body list, +20 one of the hit list
//   +284, +288, +292, +296, +300, +304 flag words; +308 the result word
//   +328  a shape set of the body list
//   +380  root position, three floats
//   +396  facing against the model's own node angle
//   +424  height difference toward the opponent, float
//   +536  time rate, 256 a frame
//   +608, +612 gauge and its companion
//   +628, +676, +680, +684, +688 counters
//   +2072 form flags
constexpr uint32_t kActorFlags = 0, kActorId = 4, kActorRawInput = 16, kActorState = 32,
                   kActorWins = 36, kActorReleaseRecord = 44, kActorLinkRecord = 48,
                   kActorOpponentLink = 52, kActorInputOverride = 60, kActorParts = 72,
                   kActorPartBytes = 48, kActorPartCount = 4, kActorFlags284 = 284,
                   kActorStateFlags = 288, kActorSituation = 292, kActorFlags296 = 296,
                   kActorGuard = 300, kActorEscape = 304, kActorResult = 308, kActorBodySet = 328,
                   kActorRoot = 380, kActorNodeFacing = 396, kActorHeightDiff = 424,
                   kActorTimeRate = 536, kActorGauge = 608, kActorGaugeCompanion = 612,
                   kActorCounter628 = 628, kActorAttackLock = 676, kActorHitLock = 680,
                   kActorEscapeCount = 684, kActorEscapesPending = 688, kActorFormFlags = 2072;
constexpr uint32_t kActorFacing = kActorYaw0, kActorTargetAngle = kActorYaw1;
constexpr uint32_t kActorMotionPlayer = kActorPartMap;

// Part-record fields.
constexpr uint32_t kPartModel = 0, kPartBlock = 8, kPartBodySetA = 12, kPartBodySetB = 16,
                   kPartHitSet = 20;

}  // namespace game::actors
