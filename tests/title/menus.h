// The front end's menus and screens beyond the title screen and the main
// menu: the options screen and its pages, and the other screens the whole
// runs visit. Each part writes its tables and texts into the game image.
#pragma once

namespace title {

// Every part below, in order.
void WriteMenuTables();

void WriteOptionsTables();

}  // namespace title
