// The tables the main loop's mode nine reads from the game image: the
// scene viewer's lights, the option screens before the programs, and the
// programs' own.
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kViewerView = 0x96078C;

}  // namespace

void WriteModeNineTables() {
  // The viewer's lights take their set-up by template type from the table
  // the stages' lights use (stage_tables.cpp).
  // The scene viewer's camera.
  WriteViewData(kViewerView);
  WriteOptionScreenTables();
  // The diagnostic pause menu the direct match installs is written with
  // the other pause menus (pause_tables.cpp).
  WriteViewerTables();
  WriteTextureSizeTables();
}

}  // namespace title
