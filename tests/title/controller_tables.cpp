// What the controller settings meet beyond the options screen's tables: the
// help lines' choice of a row's value, and the controller alert panel that
// the settings' joining of players raises (which state runs which step,
// which panel kind waits how, in which set-up phases a missing pad is looked
// for, and the formats of every message the panel shows).
#include <string>

#include "tests/title/menus.h"
#include "tests/title/title.h"

namespace title {

void WriteControllerTables() {
  // The help lines' value of a port's row: rows 2..8 read the port's button
  // words 0..6 (cases of rank 0..6 in the help routine), every other row 0.
  constexpr uint32_t kRowValues = 0x7F8EC, kHelpCode = 0x7F330;
  PutRanked(kRowValues, kHelpCode, {7, 7, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7});

  // States: 0 starts, 1 draws once, 240 draws and waits, 241 finishes; the
  // rest do nothing.
  PutTable(0x89444, {0x89174, 0x891FF, 0x89219, 0x89404, 0x89438});
  Bytes states(242, 4);
  states[0] = 0;
  states[1] = 1;
  states[240] = 2;
  states[241] = 3;
  PutBytes(0x89458, states);
  // Kinds 0..5: 0 ends at once, 1 a missing pad, 2 too few pads, 3 and 4
  // wait for an acknowledgement, 5 controller requests.
  PutTable(0x8954C, {0x891D3, 0x89237, 0x89319, 0x893E4, 0x893E4, 0x8936B});
  // A missing pad is looked for in every set-up phase.
  PutTable(0x89564, {0x89253, 0x89438});
  PutBytes(0x8956C, Bytes(8, 0));

  PutText(0x147984, 0x24, "CONTROLLER %s");
  PutText(0x1479A8, 0x28, "MISSING");
  PutText(0x1479D0, 0x4C, "CONTROLLER %d %s");
  PutText(0x147A1C, 0x2C, "PORT %d MISSING");
  PutText(0x147A48, 0x54, "CONTROLLERS %d %d %s");
  PutText(0x147A9C, 0x34, "PORTS %d %d MISSING");
  PutText(0x147AD0, 0x40, "NOTICE %s");
  PutText(0x147B10, 0x40, "PRESS A");
  PutText(0x147B50, 0x20, "PLAYER 2 %s");
  PutText(0x147B70, 0x1C, "PRESS START");
  PutText(0x147B8C, 0x20, "PLAYER 1 %s");
  PutText(0x147BAC, 0x2C, "PRESS START");
}

}  // namespace title
