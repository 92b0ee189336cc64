// Script families of a character program that only a title built with
// --effect-extras uses, once, in the spark move: the debug text level, the
// matrix column commands, a sound query, the text list's colour, the
// primitive builder's array words, and a program started from a header
// inside the character program's own image, which stops all of its threads
// at once, and one by name from its own file, which ends its thread.
#pragma once

#include "tests/harness/script_builder.h"
#include "tests/title/title.h"

namespace title {

// Emits the commands. Uses r16 and r19.
void ExtraScriptFamilies(scriptbuild::ScriptImage& img);

// The program the commands start by name, which only ends its thread, and
// its file's name.
inline constexpr char kEndingProgram[] = "fxend.seq";
Bytes EndingProgram();

}  // namespace title
