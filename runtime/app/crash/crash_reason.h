// The one line that says why the program stopped, for the player's message
// and the head of the crash report.
#pragma once

#include <cstddef>

namespace app {

// A guest trap's reason, from the lines the trapping thread logged last
// (newest first): the line that names what was missing, with its address
// and return address ("indirect call to ... has no recompiled function
// (...)", "kernel export ... is not implemented, ..."), or else the trap's
// own "guest trap at ...: ..." line. A call to address 0 is "a call through
// a null pointer (return address ...)". False when no trap line is among
// them.
bool TrapReason(const char* const* recent, int count, char* out, size_t size);

}  // namespace app
