// The round's rarer edges (title_builder --round-extras), played on the
// second stage:
// - the round's program, once both fighters have their figure, gives port
//   0's figure a view of the stage's first light item, which puts it in the
//   shadow list (its entry then draws its shadow on the floor); names the
//   stage (whose value sets it plays) as the instance the slot data's
//   restore rebuilds with the companion, so the end-of-round playbacks
//   restart its values; and lets the crate's part take the view test, its
//   crate standing for the broken part too;
// - each fighter's character program ends a state of form 1 through the
//   field family (the effect at its node), spends a pending gauge in form
//   1, has the contact judge measure a reach, draws the collision overlay's
//   attack view for a few frames, and marks the first punch as a guard
//   breaker, so the computer's guard gives way to a clean hit;
// - the spark move also starts lit lines orbiting the shoulder, whose
//   particles fade their colour and their second pair.
// A title built without the option emits none of it.
#pragma once

#include <vector>

#include "tests/fixtures/effect_bank_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// Where the round's code lies in its program image, after the other
// options' rooms (the node directions' last); a title built with the option
// has a program that much longer.
constexpr uint32_t kRoundExtrasOffset = 0x3400, kRoundExtrasEnd = 0x3800;

// Emits, for the round's program once both fighters have their figure
// (`stage` the stage's instance, `object` the crate's record or 0,
// `companion` the slot data's companion object): the set-up above. Uses
// r12, r19 and r21.
void RoundExtras(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                 const scriptbuild::Operand& object, const scriptbuild::Operand& companion);

// Emits, for the character program's frame: Before runs before the state
// machine's step, After after the move's steps, End after the pair's step. They keep the frame
// count in r6.
void FighterExtrasStart(scriptbuild::ScriptImage& img);
void FighterExtrasBefore(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);
void FighterExtrasAfter(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);
void FighterExtrasEnd(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

// The spark move's lit orbit lines: their template (bank 5) and the call.
void AddRoundExtraTemplates(std::vector<fixtures::EmitterTemplateSpec>& t);
void RoundExtraSparkEffects(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);
// The shadow's plane, the particle operations the lines use.
void WriteRoundExtraTables();

}  // namespace title
