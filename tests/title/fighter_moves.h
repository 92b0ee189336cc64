// The fighters' moves as their character program plays them: the actor's
// state machine picks a move number each frame; the program gives the move
// its motion and, for the walks, its steps.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// The state machine's move of the first attack button without a direction
// (command 0 of the attack selection).
inline constexpr int32_t kAttackMove = 144;

// An actor command that reads a selector and two 16-bit values, not operands.
void ActorCommand(scriptbuild::ScriptImage& img, uint32_t body, uint8_t selector, int16_t h4,
                  int16_t h6);

// One frame of the moves for the actor in `actor` (after the state machine
// ran). `shown` and `held` are registers of the program's own: the motion
// it started last (start it at -1) and the frames a move is still held for
// (start it at 0).
void FighterMoves(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor,
                  const scriptbuild::Operand& shown, const scriptbuild::Operand& held);

}  // namespace title
