// The effects the fighters' second and third attack buttons start: the
// moves, their emitter and effect-object calls, and the bank-5 templates
// and particle programs they use.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fixtures/effect_bank_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// The state machine's moves of the second and third attack buttons without
// a direction (commands 16 and 32 of the attack selection).
inline constexpr int32_t kSparkMove = 160, kEffectObjectMove = 176;

// The hit-effect bank's templates past the hit effects' own (appended in
// order: their numbers are the ones fighter_effects.cpp names).
void AddMoveEffectTemplates(std::vector<fixtures::EmitterTemplateSpec>& templates);

// The spark move's effects, started once when the move begins, for the
// actor in `actor`: emitters at the right fist through the object scripts'
// emitter command.
void SparkMoveEffects(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

// The image tables those calls read: the object scripts' call table, the
// emitter command's cases and the particle programs' operation tables.
void WriteFighterEffectTables();

}  // namespace title
