// Routines of other subsystems that the fighters' code reaches by guest
// address until their owners are built, and the calls it makes to the ones
// that exist. One place, so the switch to direct calls is one edit.
#pragma once

#include <cstdint>

#include "game/pads/vibration.h"
#include "game/script/runner.h"
#include "game/system/empty_routine.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_function.h"

namespace game::actors::neighbour {

// Collision module.
constexpr uint32_t kShapeSwitch = 0x6F360;     // (set, mode 0 off / 1 kinds on / 2 all unbound)
constexpr uint32_t kShapeOperation = 0x6F490;  // (set, operation, mask)
constexpr uint32_t kBestContact = 0x6F500;     // (probe list) -> x87
constexpr uint32_t kContactPush = 0x6FAE0;     // (probe list): push sum at kPushSum
constexpr uint32_t kShapeTest = 0x72250;       // (set, index, share, exclude, probe list)
constexpr uint32_t kShapeContacts = 0x72070;   // (set, other set, shape) -> contacts
constexpr uint32_t kDrawShapes = 0x6F7D0;      // (set, colour)
constexpr uint32_t kDrawGroups = 0x6FA90;      // (share, exclude, colour, probe list)
// Models.
constexpr uint32_t kModelMove = 0x6EE60;    // (model, vector)
constexpr uint32_t kModelSettle = 0x6F080;  // (model) commits a move
constexpr uint32_t kCopyPose = 0x6EF70;     // (to, from, 4)
constexpr uint32_t kCarryMotion = 0x741A0;  // (motion, previous motion, 4, 8, 21)
// The other share of the fighters' code.
constexpr uint32_t kClearHistory = 0x698C0;  // (actor)
constexpr uint32_t kSceneHeight = 0x69FD0;   // () -> ground height on the x87 stack
constexpr uint32_t kGroundProbe = 0x6A1B0;   // (position, result float, contact scan) -> bits
constexpr uint32_t kNoEffect = game::kEmptyRoutine;  // empty
// Effects.
constexpr uint32_t kPostEvent = 0x452A0;       // (target, code, message, limit)
constexpr uint32_t kImpactEffect = 0x45810;    // (actor, sub-kind, 0, 0, 0)
constexpr uint32_t kPhaseEndEffect = 0x452D0;  // (actor, 0) at the model's node
constexpr uint32_t kGuardBreakEffect = 0x45320, kHitEffect = 0x45410, kGuardEffect = 0x456A0;
// Slot data.
constexpr uint32_t kSlotState = 0x5C400;  // (v): v < 0 reads the state
// The round's end: slot-data steps, records and the end-of-round phase.
constexpr uint32_t kSlotStateTwo = 0x5C260;     // (0) slot-data state 2
constexpr uint32_t kSlotStep = 0x5C280;         // (n, 0)
constexpr uint32_t kSlotStepBack = 0x5C330;     // (n, 0)
constexpr uint32_t kSlotStepEnd = 0x5C3D0;      // (0)
constexpr uint32_t kSequenceWord = 0x5C420;     // (v): v < 0 reads the word
constexpr uint32_t kSlotsBusy = 0x5C450;        // () -> 1 while a slot record is busy
constexpr uint32_t kPortSelection = 0x5D5A0;    // () per-port selection step
constexpr uint32_t kStreakSelection = 0x5C760;  // () the streak rules' selection step
constexpr uint32_t kMatchStatistics = 0x3B8D0;  // (port record, k)
constexpr uint32_t kRoundStatistics = 0x3B960;  // (port record, k)
constexpr uint32_t kRoundEndPhase = 0x45280;    // () game phase 1001 and message 0x800

// The state machine's share of the actor code.
constexpr uint32_t kStateChange = 0x38F60;       // (actor, code, value)
constexpr uint32_t kStateSetup = 0x38CA0;        // (actor, -1)
constexpr uint32_t kResetDefaults = 0x379F0;     // (actor, keep)
constexpr uint32_t kResetGauge = 0x4ED70;        // (actor, keep)
constexpr uint32_t kResetShapes = 0x4C7B0;       // (actor, keep)
constexpr uint32_t kResetProgram = 0x3F9A0;      // (actor, keep)
constexpr uint32_t kStoreValue = 0x3F390;        // (actor, value)
constexpr uint32_t kPadWord = 0x3FA30;           // (actor) -> raw pad word
constexpr uint32_t kResultLifetimes = 0x36350;   // chain step
constexpr uint32_t kGaugeStep = 0x3F450;         // chain step
constexpr uint32_t kMessagesStep = 0x37B20;      // chain step
constexpr uint32_t kPushBackStart = 0x36460;     // chain step
constexpr uint32_t kHitTest = 0x4F220;           // chain step -> r
constexpr uint32_t kOpponentFlags = 0x364F0;     // chain step
constexpr uint32_t kStateMachine = 0x36580;      // chain step
constexpr uint32_t kFlagSounds = 0x37200;        // (actor, old +292, r)
constexpr uint32_t kResultReset = 0x367B0;       // chain step
constexpr uint32_t kGaugeTimer = 0x4EE30;        // chain step
constexpr uint32_t kPairMoveA = 0x4D460;         // chain step
constexpr uint32_t kPairMoveB = 0x4D7B0;         // chain step
constexpr uint32_t kPairMoveC = 0x4E7B0;         // chain step
constexpr uint32_t kOpponentLink = 0x389C0;      // (actor)
constexpr uint32_t kShapeFlags = 0x4C810;        // chain step
constexpr uint32_t kClearStateTables = 0x3F340;  // (actor)
constexpr uint32_t kClearStateTable = 0x3F310;   // (actor + 1288)
constexpr uint32_t kGaugeFull = 0x4EDA0;         // (actor) -> 1 at 7680 or more
// Debug printers of the state machine's share.
constexpr uint32_t kPrintMatch = 0x49FF0;  // (record, 0)
constexpr uint32_t kPrintA = 0x3F3A0, kPrintB = 0x37470, kPrintC = 0x374B0, kPrintD = 0x37540,
                   kPrintForm = 0x375C0, kPrintE = 0x38230, kPrintF = 0x4C930, kPrintG = 0x4EFD0;
// Model instances, motion playback and node shapes.
constexpr uint32_t kModelWorld = 0x6E900;        // (model) rebuilds the world matrices
constexpr uint32_t kModelRelease = 0x72B00;      // (model)
constexpr uint32_t kModelFacing = 0x6EF00;       // (model) -> angle
constexpr uint32_t kModelRootGet = 0x6EF30;      // (model, out 3 floats)
constexpr uint32_t kModelRootSet = 0x6F120;      // (model, 3 floats)
constexpr uint32_t kModelTurn = 0x6EC50;         // (model, angle address)
constexpr uint32_t kShapeSetFree = 0x6F710;      // (set, list)
constexpr uint32_t kMotionToggle = 0x72CC0;      // (motion player)
constexpr uint32_t kPrintMotion = 0x72FD0;       // (motion player)
constexpr uint32_t kPrintMotionState = 0x73BC0;  // (motion player)
constexpr uint32_t kNodePrograms = 0xABE90;      // (model) frees its node programs
// Slot data and the scene object.
constexpr uint32_t kSlotData = 0x5C110;     // (port, word, 0) -> word to use
constexpr uint32_t kSceneMatrix = 0x69FF0;  // () -> 3x4 matrix address

// The scene object's share: the probe and its shape sets.
constexpr uint32_t kSegmentTest = 0x72310;  // (shape, include, exclude, list) -> contact
constexpr uint32_t kNearestSurface =
    0x6FE40;                                 // (point, list, limit) -> x87, shape at kContactShape
constexpr uint32_t kShapeSetLink = 0x6F750;  // (set header, list)
constexpr uint32_t kShapeSetUnlink = 0x6F7A0;  // (set, list)

// Probe lists and the contact results the collision module leaves.
constexpr uint32_t kProbeList = 0x9C12E0, kWallProbeList = 0x9C12F8;
constexpr uint32_t kPushSum = 0x9C0AA0, kContactSet = 0x9C03A0, kContactShape = 0x9C03A4;

}  // namespace game::actors::neighbour

GUEST_DECLARE(000C2CF0);  // SoundEffectControl(id, number, level, delay)
GUEST_DECLARE(00075ED0);  // TextList printf (format, ...)
GUEST_DECLARE(0001D8D0);  // LcgRandom
GUEST_DECLARE(0009DA70);  // model part matrix (motion, model, part)
GUEST_DECLARE(000338C0);  // vector length -> x87
GUEST_DECLARE(00079C50);  // heading of a vector's x and z
