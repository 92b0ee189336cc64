// The further effects of the spark move in a title built with
// --effect-extras (effect_extras.cpp): particle callbacks and emitter
// hooks, point and line particles, particles that go with their emitter.
#pragma once

#include <vector>

#include "tests/fixtures/effect_bank_writer.h"
#include "tests/fixtures/model_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// The hit-effect bank's further templates (numbers 20 and up).
void AddExtraEffectTemplates(std::vector<fixtures::EmitterTemplateSpec>& templates);

// The spark move's further emitter calls at the right shoulder, for the
// actor in `actor`.
void ExtraSparkMoveEffects(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

// The stage beacon's further track: the effect groups' property of its
// node, held at 0 (the node bound to no group).
void AddExtraBeaconTracks(std::vector<fixtures::ModelTrack>& tracks);

// The opcodes, the particle callback table and the emitter hook record the
// extras use.
void WriteExtraEffectTables();

}  // namespace title
