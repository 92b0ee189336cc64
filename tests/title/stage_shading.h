// A part of the second stage whose materials give its model's shading graph
// the shapes the combiner compiler simplifies: operands folded through pass
// stages, algebraic rules, merged stages and constants in registers.
#pragma once

#include <vector>

#include "tests/fixtures/model_writer.h"

namespace title {

// Adds the part (a child of the stage's root).
void AddStageShading(std::vector<fixtures::ModelPart>& parts);

}  // namespace title
