// What the round's program does for the pause menus.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// A title built with a debug level gives a versus round the diagnostic
// pause menu in place of the standard one; other titles get nothing here.
void DiagnosticPauseInVersus(scriptbuild::ScriptImage& img);

}  // namespace title
