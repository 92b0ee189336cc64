// The per-frame steps a fighter's script runs on its ActorRecord, and the
// small shared routines next to them: the step chains, motion and facing,
// button input, command matching, the contact step and the text helpers.
//
// Every routine here is cdecl with guest stack arguments and runs on the
// game's first guest thread; nothing is locked.
#pragma once

#include <cstdint>

#include "game/actors/actor_motion.h"
#include "game/actors/command_matching.h"
#include "game/match_setup/setup_block.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"

// Text helpers and small commands.
GUEST_DECLARE(0004FCD0);  // (buffer, kind, a, b, c, suffix): name, number and time text
GUEST_DECLARE(0004FE20);  // (buffer, kind, a, b, c, suffix): the twin with a default suffix
GUEST_DECLARE(0004FFA0);  // (a1, a2, a3) -> 10: defaults of the first options record
GUEST_DECLARE(0004FBF0);  // () -> 0: loads the overlay image
GUEST_DECLARE(0004FC50);  // () -> 0: releases it
GUEST_DECLARE(0004FCA0);  // (record) -> 0: clears it and broadcasts 0x20000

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
constexpr uint32_t kActorTable = match_setup::kActorTable;
constexpr uint32_t kPorts = 4;
constexpr uint32_t kMatchRecordPointer = match_setup::kMatchRecord;

}  // namespace game::actors
