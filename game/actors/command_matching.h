// Command matching: a fighter's command table, the progress of each command
// against the input words, and the three result slots the state machine
// reads.
//
// CommandRecord (20 bytes; the table ends at flags 0 and is read at most 48
// deep): +0 flags, +4 s16 id (the general and reaction priority), +6 s16
// lifetime, +8 s16 time limit, +12 float value, +16 offset of the steps from
// the character's data base.
// CommandStep (10 bytes): +0 s16 hold count, +2 s16 miss tolerance, +4 s16
// input kind, +6 u16 mask, +8 u16 expected value.
// CommandProgress (8 bytes, one per command at ActorRecord +892): +0 s16
// state (0 idle; s: working on step s - 1), +2 hold, +4 miss, +6 elapsed.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::actors {

constexpr uint32_t kCommandTable = 1276;
constexpr uint32_t kProgressEntries = 892, kProgressBytes = 8, kMaxCommands = 48;
constexpr uint32_t kCommandBytes = 20, kStepBytes = 10;

// Result slots.
constexpr uint32_t kGeneralFlags = 1280, kGeneralId = 1284, kGeneralLife = 1286;
constexpr uint32_t kSpecialFlags = 2008, kSpecialId = 2012, kSpecialLife = 2014,
                   kSpecialValue = 2016, kSpecialIndex = 2020;
constexpr uint32_t kReactionFlags = 2024, kReactionId = 2028, kReactionLife = 2030,
                   kReactionValue = 2032;
constexpr uint32_t kSpecialKeep = 0x8000;

}  // namespace game::actors

GUEST_DECLARE(000698C0);  // (actor) clears the general slot and the progress
GUEST_DECLARE(00069900);  // (actor) clears the special slot
GUEST_DECLARE(00069930);  // (actor) clears the reaction slot
