// A title built with --actor-commands has each fighter's character program
// work through the actor command families once the round is under way: the
// field, timing, sound, message and reaction commands, the step family's
// debug pages and queries, the state routines by move flags, the shape
// builders, the object update family's record and node view commands, the
// light and binding families and the model entry's draw modes; and the
// punches land launches. Without the option the character program has none
// of it.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// The image tables these commands dispatch through (nested case tables of
// the actor families, the debug pages, the reaction selector). Written only
// for a title built with the option.
void WriteActorCommandTables();

// Emits, before the frame loop of the character program, the frame count
// the commands are scheduled by.
void ActorCommandsStart(scriptbuild::ScriptImage& img);
// Emits one frame of the schedule for the actor in `actor` whose figure is
// the instance in `model`. Uses r19, r21 and r24 to r30.
void ActorCommandsFrame(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor,
                        const scriptbuild::Operand& model);

// The control program of the computer's fighter, whose shared area is the
// control record, works through the control block and its input recorder:
// it needs a shared area of this many words.
inline constexpr uint32_t kRecorderControlDwords = 32;
// Emits one frame of that schedule, once the fighter in `actor` (a plain
// register, which the behaviour step may overwrite: it is restored) has an
// opponent. Uses r24 and r25.
void ControlBlockCommands(scriptbuild::ScriptImage& img, const scriptbuild::Operand& actor);

}  // namespace title
