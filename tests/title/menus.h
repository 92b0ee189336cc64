// The front end's menus and screens beyond the title screen and the main
// menu: the options screen and its pages, and the other screens the whole
// runs visit. Each part writes its tables and texts into the game image.
#pragma once

#include "tests/title/title.h"

namespace title {

// Every part below, in order, and their files.
void WriteMenuTables();
void AddMenuContent(DiscFiles& files);

void WriteOptionsTables();
void WriteRecordsTables();
void WriteControllerTables();
// The controller settings' program ("pads.seq", named in the image).
Bytes ControllerScript();

// The pause menus of a match (pause_tables.cpp).
void WritePauseTables();

}  // namespace title
