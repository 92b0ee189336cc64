// What the controller settings meet beyond the options screen's tables: the
// help lines' choice of a row's value, and the controller alert panel that
// the settings' joining of players raises (which state runs which step,
// which panel kind waits how, in which set-up phases a missing pad is looked
// for, and the formats of every message the panel shows).
#include <stdexcept>
#include <string>

#include "tests/title/menus.h"
#include "tests/title/title.h"

namespace title {

namespace {

void Table(uint32_t address, std::initializer_list<uint32_t> entries) {
  uint32_t at = address;
  for (uint32_t e : entries) {
    Put32(at, e);
    at += 4;
  }
}

void Format(uint32_t address, uint32_t room, const std::string& text) {
  if (text.size() + 1 > room) throw std::runtime_error("an alert format outgrows its room");
  PutString(address, text);
}

}  // namespace

void WriteControllerTables() {
  // The help lines' value of a port's row: rows 2..8 read the port's button
  // words 0..6 (cases of rank 0..6 in the help routine), every other row 0.
  constexpr uint32_t kRowValues = 0x7F8EC, kHelpCode = 0x7F330;
  for (uint32_t row = 0; row < 13; ++row)
    Put32(kRowValues + 4 * row, kHelpCode + 1 + (row >= 2 && row <= 8 ? row - 2 : 7));

  // States: 0 starts, 1 draws once, 240 draws and waits, 241 finishes; the
  // rest do nothing.
  Table(0x89444, {0x89174, 0x891FF, 0x89219, 0x89404, 0x89438});
  Bytes states(242, 4);
  states[0] = 0;
  states[1] = 1;
  states[240] = 2;
  states[241] = 3;
  PutBytes(0x89458, states);
  // Kinds 0..5: 0 ends at once, 1 a missing pad, 2 too few pads, 3 and 4
  // wait for an acknowledgement, 5 controller requests.
  Table(0x8954C, {0x891D3, 0x89237, 0x89319, 0x893E4, 0x893E4, 0x8936B});
  // A missing pad is looked for in every set-up phase.
  Table(0x89564, {0x89253, 0x89438});
  PutBytes(0x8956C, Bytes(8, 0));

  Format(0x147984, 0x24, "CONTROLLER %s");
  Format(0x1479A8, 0x28, "MISSING");
  Format(0x1479D0, 0x4C, "CONTROLLER %d %s");
  Format(0x147A1C, 0x2C, "PORT %d MISSING");
  Format(0x147A48, 0x54, "CONTROLLERS %d %d %s");
  Format(0x147A9C, 0x34, "PORTS %d %d MISSING");
  Format(0x147AD0, 0x40, "NOTICE %s");
  Format(0x147B10, 0x40, "PRESS A");
  Format(0x147B50, 0x20, "PLAYER 2 %s");
  Format(0x147B70, 0x1C, "PRESS START");
  Format(0x147B8C, 0x20, "PLAYER 1 %s");
  Format(0x147BAC, 0x2C, "PRESS START");
}

}  // namespace title
