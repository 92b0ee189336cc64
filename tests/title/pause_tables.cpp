// The pause menus' tables and texts: the standard pause menu of a match
// (resume, the controller settings, quit after a confirmation) with its two
// sub-tasks. Each handler's state bytes pick its blocks by the one rule of
// state_tables.h: the first state builds the menu, the next runs it, the
// counting state follows it, 240 and 241 end it.
#include "tests/title/menus.h"
#include "tests/title/state_tables.h"

namespace title {

namespace {

void WriteStandardPause() {
  WriteStateTable({"standard pause",
                   0x55AC8,
                   0x55AE0,
                   {0x557CF, 0x557F8, 0x55805, 0x55A69, 0x55A8F, 0x55A96},
                   {{0, 0x557CF}, {1, 0x55805}, {2, 0x55A69}, {240, 0x55A8F}, {241, 0x55A96}},
                   0x557F8});
  // The screen of item 2 (a script program's screen) and the confirmation
  // of item 3, whose close block runs on into its end.
  WriteStateTable({"pause screen call",
                   0x54504,
                   0x54518,
                   {0x54497, 0x544BD, 0x544D7, 0x544DD, 0x54500},
                   {{0, 0x54497}, {1, 0x544BD}, {240, 0x544D7}, {241, 0x544DD}},
                   0x54500});
  WriteStateTable({"pause confirmation",
                   0x54880,
                   0x54894,
                   {0x5463F, 0x54668, 0x54809, 0x54855, 0x54878},
                   {{0, 0x5463F}, {1, 0x54668}, {240, 0x54809}, {241, 0x54855}},
                   0x54878});
  // The heading's box is measured on its format; the labels, the pause
  // label and the confirmation's question and two choices (item 3's label
  // heads the confirmation too). Each text fits the room before the next.
  PutString(0x143738, "PAUSE MENU");
  PutString(0x143730, "PAUSE");
  PutString(0x143728, "RESUME");
  PutString(0x14370C, "CONTROLLER");
  PutString(0x1436FC, "QUIT");
  PutString(0x143704, "SURE?");
  PutString(0x1436F4, "YES");
  PutString(0x1436EC, "NO");
  // The boxes' margin left of the measured text.
  PutFloat(0x141960, 9.0f);
}

}  // namespace

void WritePauseTables() {
  WriteStandardPause();
}

}  // namespace title
