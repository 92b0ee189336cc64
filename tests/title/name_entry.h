// The ranking name entry: its image data, its glyph picture and its
// program (name_entry_tables.cpp, name_entry_script.cpp).
#pragma once

#include "tests/title/title.h"

namespace title {

void WriteNameEntryTables();
// The picture group the entry registers as its glyphs' texture.
Bytes NameEntryGlyphs();
Bytes NameEntryScript();

}  // namespace title
