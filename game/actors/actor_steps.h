// The per-frame steps a fighter's script runs on its ActorRecord, and the
// small shared routines next to them: the step chains, motion and facing,
// button input, command matching, the contact step and the text helpers.
//
// Every routine here is cdecl with guest stack arguments and runs on the
// game's first guest thread; nothing is locked.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

// Text helpers and small commands.
GUEST_DECLARE(0004FCD0);  // (buffer, kind, a, b, c, suffix): name, number and time text
GUEST_DECLARE(0004FE20);  // (buffer, kind, a, b, c, suffix): the twin with a default suffix
GUEST_DECLARE(0004FFA0);  // (a1, a2, a3) -> 10: defaults of the first options record
GUEST_DECLARE(0004FBF0);  // () -> 0: loads the overlay image
GUEST_DECLARE(0004FC50);  // () -> 0: releases it
GUEST_DECLARE(0004FCA0);  // (record) -> 0: clears it and broadcasts 0x20000
GUEST_DECLARE(0005A1F0);  // the empty step

// Step chains of the actor family and the actor-table queries.
GUEST_DECLARE(00059DC0);  // (actor, keep) reset
GUEST_DECLARE(00059F10);  // (actor, B) aim, input and commands
GUEST_DECLARE(00059FA0);  // (actor, B) state machine
GUEST_DECLARE(00059FF0);  // (actor, B) motion integration
GUEST_DECLARE(0005A030);  // (actor, show) model visibility or refresh
GUEST_DECLARE(0005A0F0);  // (actor, B) pair contact and situation
GUEST_DECLARE(0005A440);  // (actor) release
GUEST_DECLARE(0005A270);  // (actor, B) debug pages
GUEST_DECLARE(0005A200);  // esi actor; (unused) debug lines
GUEST_DECLARE(0005A540);  // (actor, n) -> n-th other present actor or 0
GUEST_DECLARE(0005A590);  // (actor, n) -> n-th other present actor aiming at actor, or 0
GUEST_DECLARE(0005A5E0);  // (actor, opponent) links the opponent
GUEST_DECLARE(0005A600);  // () -> number of present actors

// Motion and orientation.
GUEST_DECLARE(00052800);  // clears the motion block
GUEST_DECLARE(00052AA0);  // aim step
GUEST_DECLARE(00052910);  // situation step
GUEST_DECLARE(00051D30);  // turn step
GUEST_DECLARE(00051F70);  // airborne and vertical motion
GUEST_DECLARE(00052360);  // push components
GUEST_DECLARE(00052210);  // ground step
GUEST_DECLARE(00052D80);  // snap step
GUEST_DECLARE(000528A0);  // root offset
GUEST_DECLARE(00051CA0);  // apply step
GUEST_DECLARE(00051CD0);  // (actor, v) -> (int16)(v - node angle x scale A)
GUEST_DECLARE(00051D00);  // (actor, v) -> (int16)(v - node angle x scale B)
GUEST_DECLARE(000525E0);  // debug page: position and target
GUEST_DECLARE(000526C0);  // debug page: motion block
GUEST_DECLARE(00052EB0);  // debug page: model matrices

// Button input.
GUEST_DECLARE(00052F40);  // copies the default port configurations
GUEST_DECLARE(00052FC0);  // (config, raw) -> button mask
GUEST_DECLARE(000534C0);  // (actor, raw) reads the input words
GUEST_DECLARE(00053270);  // (actor) button analysis
GUEST_DECLARE(000533A0);  // (actor) input ring
GUEST_DECLARE(000531D0);  // (actor) -> 0, 1 or 2: charge of the guard button
GUEST_DECLARE(00053250);  // (actor) clears the frame counter
GUEST_DECLARE(00053120);  // (actor) input and command reset
GUEST_DECLARE(000530A0);  // (block) resets the input counters
GUEST_DECLARE(000530E0);  // (actor) clears the eight input words
GUEST_DECLARE(00053630);  // debug line: input words
GUEST_DECLARE(00053680);  // debug lines: input ring

// Command matching.
GUEST_DECLARE(00069A00);  // (actor) the matcher
GUEST_DECLARE(00069960);  // (actor, table)
GUEST_DECLARE(00069890);  // (entries) clears 48 progress entries
GUEST_DECLARE(000698C0);  // (actor) clears the general slot and the progress
GUEST_DECLARE(00069900);  // (actor) clears the special slot
GUEST_DECLARE(00069930);  // (actor) clears the reaction slot
GUEST_DECLARE(00069970);  // debug line: general slot
GUEST_DECLARE(000699A0);  // debug line: reaction slot
GUEST_DECLARE(000699D0);  // debug line: special slot

// Contact step.
GUEST_DECLARE(0006CFB0);  // (actor) settles the pair's moves of this frame
GUEST_DECLARE(0006CD30);  // (attacker, defender) -> 1 connects, -1 misses, 0 none
GUEST_DECLARE(0006CC10);  // (actor) -> reach bonus on the x87 stack
GUEST_DECLARE(0006CC50);  // (a, b) -> ground distance of the bodies on the x87 stack
GUEST_DECLARE(0006A100);  // () -> 1 while the scene object's gauge is full and unburst

namespace game::actors {

// The ActorTable: one ActorRecord address per port; an entry is present when
// it is not 0 and bit 0 of its first byte is set.
constexpr uint32_t kActorTable = 0x9C1F48;
constexpr uint32_t kPorts = 4;
constexpr uint32_t kMatchRecordPointer = 0x9C1F44;

// Routines of other subsystems, reached by guest address until they are
// built beside these.
namespace neighbour {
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
constexpr uint32_t kModelMove = 0x6EE60;         // (model, 3 floats)
constexpr uint32_t kModelTurn = 0x6EC50;         // (model, angle address)
constexpr uint32_t kModelCommit = 0x6F080;       // (model)
constexpr uint32_t kShapeSetFree = 0x6F710;      // (set, list)
constexpr uint32_t kMotionToggle = 0x72CC0;      // (motion player)
constexpr uint32_t kPrintMotion = 0x72FD0;       // (motion player)
constexpr uint32_t kPrintMotionState = 0x73BC0;  // (motion player)
constexpr uint32_t kNodePrograms = 0xABE90;      // (model) frees its node programs
// Camera, slot data and the scene object.
constexpr uint32_t kViewHeading = 0x3E230;  // (0) -> heading of the scene view
constexpr uint32_t kPrintCamera = 0x3F1B0;  // (camera record, 0)
constexpr uint32_t kPrintVector = 0x3C610;  // (record)
constexpr uint32_t kSlotData = 0x5C110;     // (port, word, 0) -> word to use
constexpr uint32_t kSceneHeight = 0x69FD0;  // () -> float on the x87 stack
constexpr uint32_t kSceneMatrix = 0x69FF0;  // () -> 3x4 matrix address
}  // namespace neighbour

}  // namespace game::actors
