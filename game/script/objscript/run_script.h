// Running object-script code: one instruction at a time through the object
// scripts' family table, each family called as family(group, thread, ip).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00094CC0);  // ObjectScriptRunner(group, message)
GUEST_DECLARE(00094870);  // (group): everything back to its pools, task deleted
GUEST_DECLARE(00094920);  // eax = list head: every animator stepped once
GUEST_DECLARE(00094938);  // esi record, ebp its node, four registers pushed: the walk goes on
GUEST_DECLARE(0009D1A0);  // (set, start, extra, objects, priority) -> group or 0
GUEST_DECLARE(0009D460);  // (start, extra, entries, priority) -> group or 0
GUEST_DECLARE(00094740);  // (group, set, n) -> 1, or 0
GUEST_DECLARE(00094779);  // esi group, ecx next thread: the attach's destroy loop
GUEST_DECLARE(0009D40A);  // ebx group, ecx next entry, esi objects: the creator's undo loop
GUEST_DECLARE(0009D5AD);  // edx group, ecx next entry: the empty creator's undo loop
GUEST_DECLARE(0009D5E0);  // object-script group commands

namespace game::script::objscript {

// One instruction: the family its op byte names, called on (g, t, ip).
uint32_t Step(X86Context& ctx, uint32_t g, uint32_t t, uint32_t ip);
// A script from `ip` until a family ends the turn; the thread's program
// counter is not touched.
void RunScript(X86Context& ctx, uint32_t g, uint32_t t, uint32_t ip);

}  // namespace game::script::objscript
