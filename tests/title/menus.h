// The front end's menus and screens beyond the title screen and the main
// menu: the options screen and its pages, and the other screens the whole
// runs visit. Each part writes its tables and texts into the game image.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/title/title.h"

namespace title {

// What the menus' parts write with: words from `address` on, a text in the
// title's own room (its address), and a text at a fixed address of the
// image, which must end within `room` bytes (before the next one begins).
void PutTable(uint32_t address, std::initializer_list<uint32_t> entries);
// A table of ranked entries: entry i names the case `cases[i]` by an
// address of rank cases[i] inside the routine's code from `code`.
void PutRanked(uint32_t address, uint32_t code, std::initializer_list<uint32_t> cases);
uint32_t MenuText(const std::string& text);
void PutText(uint32_t address, uint32_t room, const std::string& text);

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

// The music panel of main-menu entry 8 and the sound page's bank loader
// (music_page_tables.cpp).
void WriteMusicPageTables();
void AddMusicPageContent(DiscFiles& files);
// The front end's viewer loop in place of the scene viewer's sub-modes
// (front_end_viewer_tables.cpp).
void WriteFrontEndViewerTables();
// The match display's panel labels and prompt texts (match_panels.cpp).
void WriteMatchPanelTexts();

}  // namespace title
