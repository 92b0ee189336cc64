// The second stage's object script: a group of the object-script runner
// that the round's program makes beside the crate. Its one thread works
// through the float command families once (text, vectors, a matrix in its
// own data, scalars, half and byte words, value animators on its own words,
// an attach refused) and then watches port 0's pad: while B, the second
// attack button, is held it makes a group of its own from a spare set of
// debris blocks (a second copy of the crate's debris set, whose chained
// copy has its draw entry) and throws that block under gravity, bouncing on
// the floor; the thrown block's group ends itself once the block has come
// to rest. A second later B again makes the calls of crate_calls.h and
// throws a second block. A round that never presses B sees nothing of it.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// Where the object script lies in the round's program image, after the
// camera's program.
constexpr uint32_t kCrateScriptOffset = 0x1200, kCrateScriptEnd = 0x1600;

// Emits: when `object` (the crate's scene object) is not 0, a spare debris
// set made and its copy given a draw entry, and the group made with its
// thread at the object script; group := the group, else 0. Uses r19, r21
// and `set`.
void CrateScript(scriptbuild::ScriptImage& img, const scriptbuild::Operand& object,
                 const scriptbuild::Operand& group, const scriptbuild::Operand& set);

// Emits: the group ended, when there is one (its runner hands it back in
// the next frame). Uses r21.
void EndCrateScript(scriptbuild::ScriptImage& img, const scriptbuild::Operand& group);

// Writes the object script into the program being assembled, at
// kCrateScriptOffset.
void WriteCrateObjectScript();

// The image data the object-script runner and the float command families
// read: the runner's op table, each family's case table, the runner's state
// and animator tables, the node template of a group's objects.
void WriteCrateScriptTables();

}  // namespace title
