// The selection program the set-up starts between rounds ("select.seq"):
// the taking-part ports pick their characters from the column screen, the
// leader then picks the stage, and the set-up is asked to go on.
#pragma once

#include "tests/title/title.h"

namespace title {

// The program image. Writes the families' tables it uses into the game
// image as it goes.
Bytes SelectionScript();

}  // namespace title
