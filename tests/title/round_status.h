// The round's status lines (title_builder --setup-paths): once both
// fighters are in the actor table, the round's program ends the hold the
// round start puts on the ports (set-up flag 0x1), as the continue offer
// does after a lost match: the ports' machines may then join and count
// down during the round, and each port's status line shows its full item
// (the reduced one is what a held set-up shows). A title built without the
// option emits none of it.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

void OpenRoundStatus(scriptbuild::ScriptImage& img);

}  // namespace title
