// The round's script programs: the program the round start runs once both
// fighters are chosen (the round's control, camera and display), and the
// character program every fighting object runs, with the control program
// of a fighter no pad drives.
#pragma once

#include "tests/title/title.h"

namespace title {

// The program images. Each writes the script family table and the sub-op
// tables it uses into the game image as it goes.
Bytes RoundScript();
Bytes FighterScript();
Bytes ControlScript();

}  // namespace title
