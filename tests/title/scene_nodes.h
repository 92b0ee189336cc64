// The scene nodes' program ("scenenod.seq"), which the round's program
// starts in a title built with --scene-nodes, once both fighters have their
// figure. It stands a model of its own on the second stage's floor, whose
// instance keeps its nodes' transform kinds (its companion maps name no
// model nodes): a post, an arm on a hinge whose angle limits hold it short
// of the point it aims at, the hand at the arm's end, and a skinned block
// whose one bone blends two halves. Every frame it has the scene's view
// defer its models' second and fourth passes and sort them by depth before
// it draws them. A title built without the option never starts it.
#pragma once

#include <string>

#include "tests/harness/script_builder.h"
#include "tests/title/fighters.h"
#include "tests/title/title.h"

namespace title {

// The program's file.
constexpr char kSceneNodesProgram[] = "scenenod.seq";

// Emits, in a title built with --scene-nodes: the scene nodes' program
// started (last in priority `priority`) in a round on the second stage,
// whose scene file holds its model. Uses r19 and r21.
void StartSceneNodes(scriptbuild::ScriptImage& img, uint32_t priority);

// The program's bytes.
Bytes SceneNodesScript();

// In a title built with --scene-nodes: the program's model in the second
// stage's scene file `file`, and the program among the disc's files.
void AddSceneNodes(Banks& banks, const std::string& file);
void AddSceneNodesProgram(DiscFiles& files);

}  // namespace title
