// The effects the fighters' second attack button starts, alone or with
// back held: the moves, their emitter and effect-object calls, and the
// bank-5 templates and particle programs they use.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fixtures/effect_bank_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// The state machine's moves of the second attack button without a
// direction and with back (commands 16 and 18 of the attack selection).
// The third button is the powered one's way in: it proposes no command.
inline constexpr int32_t kSparkMove = 160, kNodeMove = 161, kEffectObjectMove = 162;

// The hit-effect bank's templates past the hit effects' own (appended in
// order: their numbers are the ones fighter_effects.cpp names).
void AddMoveEffectTemplates(std::vector<fixtures::EmitterTemplateSpec>& templates);

// The spark move's effects, started once when the move begins, for the actor in
// `actor`: emitters at the right shoulder (the right arm's node) through the
// object scripts' emitter command.
void SparkMoveEffects(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

// The effect-object move's effects, started once when the move begins: a
// swept ribbon down the right arm and a lens flare above the stage.
void EffectObjectMoveEffects(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

// Emits the effect-object move's billboard. Uses r16 to r19 and r23.
void BillboardMoveEffect(scriptbuild::ScriptImage& img);

void WriteEffectObjectTables();

// Node programs: the mark that none has started (once, at the program's
// start), the program start on the head (in the spark move and the node
// move, with the start's option bits), the mark that they have started (the
// node move) and, once marked, the runner (every frame).
void InitialiseNodePrograms(scriptbuild::ScriptImage& img);
void StartNodePrograms(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor,
                       uint8_t options = 0);
void MarkNodeProgramsStarted(scriptbuild::ScriptImage& img);
void RunNodePrograms(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);
void WriteNodeProgramTables();

// The node move (the second attack button with forward): fixed poses and
// descriptions that give four nodes secondary motion, the head's program
// and the runner's mark (fighter_secondary_motion.cpp).
void NodeMoveStart(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);
void WriteSecondaryMotionTables();

// The image tables those calls read: the object scripts' call table, the
// emitter command's cases and the particle programs' operation tables.
void WriteFighterEffectTables();

}  // namespace title
