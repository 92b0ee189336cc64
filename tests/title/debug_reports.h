// The game's own debug reports, tripped by data of a title built with
// --debug-reports (title_builder's option; without it nothing changes):
// an effect bank whose templates are of no known format, a particle drawn
// in a blend mode the particle drawer has no state for, and a model whose
// type names the pass the draw list reports. Each report prints through the
// debug print service, which the program logs.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fixtures/model_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// Registers effect bank 63 from blocks whose template format is unknown.
void RegisterUnknownEffectBank(scriptbuild::ScriptImage& img);
// Particle flags with the blend mode the drawer reports.
uint32_t ReportedBlend(uint32_t flags);
// Gives the figure's head a model type of the reported pass.
void ReportedPass(std::vector<fixtures::ModelPart>& figure);

}  // namespace title
