// The front end's script program (the mode-2 program the script-program
// mode starts), from the title screen's intro through the main menu.
#pragma once

#include "tests/title/title.h"

namespace title {

// The program image. Writes the script family table and the families'
// sub-op tables it uses into the game image as it goes.
Bytes FrontEndScript();

}  // namespace title
