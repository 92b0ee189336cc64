// The second stage's textured banner and its two morphing meshes.
#pragma once

#include <vector>

#include "tests/fixtures/model_writer.h"

namespace title {

// Adds the parts (children of the stage's root) and the value nodes that
// animate their materials and meshes.
void AddStageMaterials(std::vector<fixtures::ModelPart>& parts, fixtures::ModelExtras& extras);

}  // namespace title
