// The second stage's moving parts, in a title built with --moving-parts: a
// block tumbling on every axis of rotation while its scale and position
// pulse, a satellite below it that takes its fields back from its world
// matrix, and four riders, each following the path of a part that holds a
// key curve of one kind. All of them play from the stage's value set, whose
// tracks name the scene nodes' properties; a title built without the option
// has none of them.
#pragma once

#include <vector>

#include "tests/fixtures/model_writer.h"
#include "tests/harness/script_builder.h"

namespace title {

// Adds the moving parts and their value nodes to the second stage, right
// after its first seven parts (the root .. the beacon), when the title is
// built with them.
void AddMovingParts(std::vector<fixtures::ModelPart>& parts, fixtures::ModelExtras& extras);

// Emits, for the second stage whose values play: the moving parts' model
// nodes keep their scene nodes' own fields, as the beacon's does, so that
// what their tracks write is not overwritten by the nodes' pose. Nothing
// when the title has no moving parts. Uses `scratch`.
void MovingPartsSetUp(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                      const scriptbuild::Operand& scratch);

// Emits, for the camera's program between the record's update and its
// application, when the title has the moving parts: the view's field of
// view follows the distance to the goal (the record's flag 0x8, which the
// combatant camera's first update clears). `record` holds the CameraRecord.
void MovingPartsCamera(scriptbuild::ScriptImage& img, const scriptbuild::Operand& record);

// The image data the moving parts read: the key curves' two case tables by
// kind (the shape at a parameter, and the end point; kinds 0 to 3 take the
// linear, Bezier, B-spline and cardinal shapes in that order), and the
// node controllers' limit and component cases and the property ids their
// orientation copy writes the world matrix's columns with.
void WriteMovingPartsTables();

}  // namespace title
