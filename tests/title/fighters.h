// The round's content: two fighters (a model of seven parts, its motion
// bank and its collision shapes), the stage (a model with a floor), the hit
// effects and the hit sound, in the files the round loads.
#pragma once

#include <string>

#include "tests/title/title.h"

namespace title {

// A fighter's resource name (model ".dat" with its ".lnk" maps, motion
// bank ".mot") by identity.
std::string FighterResource(int32_t identity);

// The fighter's collision shapes as the node programs' shape-set builder
// reads them from script data (in the image's shape units): its body
// shapes, and the attack shape at the right fist.
Bytes FighterBodyShapes();
Bytes FighterAttackShapes();
// The stage's floor: a box under the origin, as a shape list.
Bytes StageFloorShapes();

}  // namespace title
