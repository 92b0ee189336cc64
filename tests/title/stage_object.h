// The second stage's breakable crate: a scene object whose one breakable
// part is the stage model's crate. A fighter whose hips touch the crate's
// shape strikes it; the blow breaks it at once and its debris set (a model
// of small blocks) flies apart from where it stood.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits: on the second stage, object := the crate's scene object, made in
// the program's shared area at `offset` (the record, then its part), with
// `stage` (a register holding the stage's ModelInstance) as its model;
// elsewhere object := 0. Uses r19, r21 and `scratch`.
void StageObject(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                 const scriptbuild::Operand& object, const scriptbuild::Operand& scratch,
                 uint32_t offset);

// Emits a frame of the object, when there is one: each fighter's hips are
// tested against the crate's shape, a touch strikes it, and the object's
// update shows the part's state and damps its shaking. Uses r19, r21 and
// `scratch`.
void StageObjectFrame(scriptbuild::ScriptImage& img, const scriptbuild::Operand& object,
                      const scriptbuild::Operand& scratch);

// Emits: the object's debris set and shape set released, when there is an
// object (the stage model stays with the round). Uses r21.
void ReleaseStageObject(scriptbuild::ScriptImage& img, const scriptbuild::Operand& object);

// The image data the object's routines read: the hit kinds, the debris
// task's states and the debris pieces' motion constants.
void WriteStageObjectTables();

}  // namespace title
