// The model checks: a program of its own ("modelchk.seq") that the round's
// program starts, in a title built with --model-checks, once both fighters
// have their figure. It works the model, motion, light and shape commands
// that the round leaves unused: a second figure of the first fighter's
// model takes the fighter's pose and a motion player of its own (which
// starts, copies, looks up and prints the fighter's motions), the stage's
// render setting goes on an entry of its own, a spot light fills the
// match record's last light slot, a lamp (a model of its own with
// specular lights) stands on the floor, and three shape sets about the
// first fighter's hips (a box interior, a solid box, a sphere and a bare
// line) are tested against each other every frame, their contacts read and
// their outlines drawn. A title built without the option never starts it.
#pragma once

#include "tests/harness/script_builder.h"
#include "tests/title/fighters.h"
#include "tests/title/title.h"

namespace title {

// The program's file.
constexpr char kModelChecksProgram[] = "modelchk.seq";

// Emits, in a title built with --model-checks: the model checks' program
// started (last in priority `priority`) in a round on the second stage,
// whose scene file holds its models. Uses r19 and r21.
void StartModelChecks(scriptbuild::ScriptImage& img, uint32_t priority);

// The program's bytes.
Bytes ModelChecksScript();

// In a title built with --model-checks: the lamp's model in the second
// stage's scene file `file`, and the program among the disc's files.
void AddModelChecks(Banks& banks, const std::string& file);
void AddModelChecksProgram(DiscFiles& files);

}  // namespace title
