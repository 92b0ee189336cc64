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

// The fighter's own fields: flags, meters, hits, shapes, input and commands.
// Flag words: +288 move, +292 status, +296 lock, +300 attack, +304 hit, +308
// control. Times marked 8.8 count 256 to the frame.
constexpr uint32_t kActorFlags = 0, kActorPort = 4, kActorNoVibration = 16, kActorInputPort = 20,
                   kActorCharacter = 24, kActorState = 32, kActorStrength = 40,
                   kActorModelLink = 48, kActorControl = 60, kActorMoveTable = 64;
// Four 48-byte form records, one per phase, and the one in use.
constexpr uint32_t kActorForms = 68, kActorFormSize = 48, kActorForm = 260;
constexpr uint32_t kActorProtection = 284, kActorMoveFlags = 288, kActorStatus = 292,
                   kActorLocks = 296, kActorAttack = 300, kActorHitFlags = 304,
                   kActorControlFlags = 308, kActorAttackSlot = 316, kActorHitMarker = 320,
                   kActorChain = 324, kActorChain2 = 326;  // i16 chain counters
// NodeShapeSets: attack, hurt and body (the body set is also the probe set).
constexpr uint32_t kActorAttackShapes = 328, kActorHurtShapes = 332, kActorBodyShapes = 336;
constexpr uint32_t kActorContactPoint = 344, kActorWallNormal = 360, kActorIncidence = 376,
                   kActorPosition = 380, kActorDistance = 420;
// Flight: floats except the launch angle word.
constexpr uint32_t kActorSpeed = 444, kActorSpeedChange = 448, kActorLift = 456,
                   kActorLaunchAngle = 464, kActorRise = 468, kActorDamping = 472,
                   kActorVelocity = 508;
constexpr uint32_t kActorTimeStep = 536, kActorMove = 540, kActorQueuedMove = 552,
                   kActorCommand = 560, kActorMoveTime = 568;
// Meters.
constexpr uint32_t kActorShownDamage = 572, kActorDamage = 576, kActorPermanentDamage = 580,
                   kActorDrainRate = 584, kActorDrainFraction = 588, kActorDamageLimit = 592,
                   kActorPendingHit = 596, kActorSpareMeter = 600, kActorLastHit = 604,
                   kActorGauge = 608, kActorPendingGauge = 612;
constexpr uint32_t kActorTimer620 = 620, kActorTimer624 = 624, kActorIdle = 628;
constexpr uint32_t kActorDamageBase = 644, kActorChainReduction = 648, kActorStun = 660,
                   kActorDownTimer = 664, kActorReactionCount = 668, kActorReactionTimer = 672;
// u16 input words: held, pressed this frame, pressed lately, double taps, long holds.
constexpr uint32_t kActorInput = 878, kActorPress = 880, kActorRecentPress = 886,
                   kActorDoubleTap = 888, kActorLongHold = 890;
constexpr uint32_t kActorMatchFlags = 1280, kActorMatchedCommand = 1284;
// Command matcher: 64 ten-byte entries, the list, and a 16-entry ring of i16s.
constexpr uint32_t kActorMatcher = 1288, kActorCommandList = 1928, kActorStrengthTotal = 1936,
                   kActorQueue = 1938, kActorQueueThresholds = 1970, kActorQueueRead = 2002,
                   kActorQueueWrite = 2004, kActorQueueFollowed = 2006, kActorEvent = 2008;
constexpr uint32_t kActorEffectTimings = 2040;  // three words after the kind word
constexpr uint32_t kActorResetWord = 2072, kActorWeight = 2076, kActorAltTimeStep = 2080,
                   kActorDamageFactor = 2084, kActorDefenceFactor = 2088;
// Fields the per-frame steps name (their own blocks are described with
// them: the motion block in actor_motion.h, the input block in
// button_input.h, the command slots in command_matching.h).
//   +0 flags also: 0x4 first reset done, 0x10 input off, 0x200 pair settled
//   this frame, 0x400 pair moved this frame, 0x4000 one win short.
//   +16 not 0 also means the pad word is taken as it is.
constexpr uint32_t kActorWins = 36, kActorPortRecord = 44, kActorOpponentLink = 52,
                   kActorNodeFacing = 396, kActorHeightDiff = 424, kActorAttackLock = 676,
                   kActorHitLock = 680, kActorEscapeCount = 684, kActorEscapesPending = 688;
constexpr uint32_t kActorFacing = kActorYaw0, kActorTargetAngle = kActorYaw1;
constexpr uint32_t kActorMotionPlayer = kActorPartMap;
// The form records seen from their model word (+4): four parts of
// kActorFormSize bytes, each with its model at +0, heap block at +8, two
// shape sets of the body list at +12 and +16 and one of the hit list at +20.
constexpr uint32_t kActorParts = kActorForms + 4, kActorPartCount = 4;
constexpr uint32_t kPartModel = 0, kPartBlock = 8, kPartBodySetA = 12, kPartBodySetB = 16,
                   kPartHitSet = 20;

// The decision's fields: moves, timers and the event words (i16 from +1286
// on). +676 (kActorAttackLock) is the recovery lock, +680 (kActorHitLock)
// the special timer, +684 (kActorEscapeCount) the input-reset timer.
constexpr uint32_t kActorWindowStart = 272, kActorWindowEnd = 276, kActorWindowFactor = 280,
                   kActorVerticalPosition = 384, kActorImpulse = 452, kActorMoveWordA = 436,
                   kActorMoveWordB = 440;
constexpr uint32_t kActorPreviousMove = 544, kActorMoveClass = 548, kActorReturnMove = 556,
                   kActorTimeAccumulator = 616, kActorScriptTiming = 652, kActorScriptFrames = 656,
                   kActorInterceptCount = 696;
constexpr uint32_t kActorMatchValidity = 1286, kActorEventMoveA = 2012, kActorEventCountdown = 2014,
                   kActorEventMoveB = 2020, kActorEventMoveC = 2022, kActorStoredWord = 2024,
                   kActorStoredCommand = 2028, kActorStoredCountdown = 2030,
                   kActorStoredOffset = 2032;
constexpr uint32_t kActorEffectKind = kActorKind, kActorSound = 2052, kActorSoundDelay = 2056,
                   kActorHitClass = 2060, kActorHitSound = 2064, kActorHitSoundDelay = 2068;

// Set-up fields written when a port's object is made: +8 a cleared word, +12
// a per-port value, +28 the identity's variant. The first 2092 bytes are
// cleared then.
constexpr uint32_t kActorSetupWord = 8, kActorPortValue = 12, kActorVariant = 28,
                   kActorClearedBytes = 2092;

}  // namespace game::actors
