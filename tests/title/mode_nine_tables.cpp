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
  // Light set-up by template type, in the order the game lists the bodies
  // (directional, point, spot, ambient).
  WriteRankedTable(0x1A5FC, 0x1A4C0, {0, 1, 2, 3});
  // The scene viewer's camera.
  WriteViewData(kViewerView);
}

}  // namespace title
