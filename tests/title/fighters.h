// The round's content: two fighters (a model of seven parts, its motion
// bank and its collision shapes), the stage (a model with a floor), the hit
// effects and the hit sound, in the files the round loads.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/bank_writer.h"
#include "tests/fixtures/model_writer.h"

#include "tests/title/title.h"

namespace title {

// Bank members of each file, by file name (names that coincide share one
// bank).
using Banks = std::map<std::string, std::vector<fixtures::BankMember>>;

// The round's file kinds and numbers (what the loader asks for).
constexpr uint32_t kFighterKind = 1, kSceneKind = 2, kCommonKind = 4;
constexpr int32_t kBaseNumber = 10, kExtraNumber = 30;

// A model resource (".dat" with its ".lnk" maps) in `file`, its parts drawn
// in the scene's solid pass, with its lights and render setting.
void AddModel(Banks& banks, const std::string& file, const std::string& resource,
              std::vector<fixtures::ModelPart> parts, const fixtures::ModelExtras& extras = {});
// The second stage's files (stage_content.cpp), in its scene file `file`.
void AddSecondStage(Banks& banks, const std::string& file);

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
