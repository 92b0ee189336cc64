// The second stage's object script, in a title built with --effect-extras:
// after the calls of crate_calls.h, the object-script effect commands (an
// emitter placed once at the first fighter's root node, a particle straight
// from a template, the group slots let go, a purge of particles by bank).
#pragma once

#include <cstdint>

namespace title {

// Where the commands lie in the round's program image (with the extras
// only), after the calls.
constexpr uint32_t kCrateEffectCommandsOffset = 0x1C00, kCrateEffectCommandsEnd = 0x1D00;

// Writes the commands from guest address `at` on and returns the address
// after them.
uint32_t WriteCrateEffectCommands(uint32_t at);

// The runner's op for the effect commands and their case table.
void WriteCrateEffectCommandTables();

}  // namespace title
