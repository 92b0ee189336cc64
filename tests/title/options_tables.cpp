// The options screen's tables: the menu and page dispatch, the working
// copy's part bodies, the value texts, help lines, arrows and the action
// hub's selectors, the value stepper's bodies and bounds, and every text the
// pages show. Tables of case bodies are written from the game's lists in
// their listed order; tables the game knows only by the rank of their
// entries within a routine's code get increasing addresses inside it.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/title/menus.h"
#include "tests/title/title.h"

namespace title {

namespace {

// `count` texts at `address` + 4 * value: the name and one mark more for
// each value, so a picture tells the values apart by the texts' lengths.
void ValueTexts(uint32_t address, const std::string& name, uint32_t count) {
  for (uint32_t v = 0; v < count; ++v)
    Put32(address + 4 * v, MenuText(name + " " + std::string(v + 1, 'I')));
}

// Pairs of unsigned 16-bit bounds (low, high) per item from item `first`.
void Bounds(uint32_t address, uint32_t first, std::initializer_list<std::pair<int, int>> items) {
  uint32_t item = first;
  for (auto [low, high] : items) {
    Put16(address + 4 * item, static_cast<uint16_t>(low));
    Put16(address + 4 * item + 2, static_cast<uint16_t>(high));
    ++item;
  }
}

void WriteDispatch() {
  // Options sub-states 0..5: the menu, then the five pages.
  PutTable(0x88D5C, {0x88C97, 0x88CAB, 0x88CBB, 0x88D22, 0x88D2F, 0x88D3C});
  // The menu's entries 1..6.
  PutTable(0x88C1C, {0x8892D, 0x88947, 0x889AB, 0x889C9, 0x88A2C, 0x88A4A});
  // The controller settings and the records page hide the menu's help lines
  // from every sub-state (the first of the two places).
  constexpr uint32_t kStep = 0x888F0;
  PutRanked(0x88C34, kStep + 0x40, {0, 1});
  PutRanked(0x88C44, kStep + 0x100, {0, 1});
  PutBytes(0x88C3C, Bytes(8, 0));
  PutBytes(0x88C4C, Bytes(8, 0));
}

void WriteWorkingCopy() {
  // Button values by index, in address order.
  for (uint32_t i = 0; i < 7; ++i) Put32(0x7DC7C + 4 * i, 0x7DC53 + 5 * i);
  PutTable(0x7DFFC,
           {0x7DCB1, 0x7DD1F, 0x7DDB5, 0x7DE16, 0x7DE77, 0x7DFF8, 0x7DFF8, 0x7DE88, 0x7DE94});
  PutTable(0x7E430,
           {0x7E031, 0x7E0A7, 0x7E30D, 0x7E42C, 0x7E335, 0x7E42C, 0x7E42C, 0x7E42C, 0x7E344});
  PutTable(0x7EFC0,
           {0x7EE51, 0x7EE90, 0x7EEE7, 0x7EF62, 0x7EF76, 0x7EFBC, 0x7EFBC, 0x7EFBC, 0x7EF82});
}

void WriteWidgets() {
  // Value texts by page 0..9.
  PutTable(0x7EE14, {0x7E55B, 0x7E5E9, 0x7E76F, 0x7E8EC, 0x7E9B8, 0x7EA88, 0x7EE08, 0x7EE08,
                     0x7EB7A, 0x7EC20});
  // Help lines by page; pages 4, 6 and 7 have none.
  PutTable(0x7F920, {0x7F416, 0x7F4C8, 0x7F558, 0x7F66E, 0x7F8E1, 0x7F6FE, 0x7F8E1, 0x7F8E1,
                     0x7F78E, 0x7F81E});
  // Leaving pages 0..5 hides both lines (the first of the two places).
  PutRanked(0x7F948, 0x7F330, {0, 1});
  PutBytes(0x7F950, Bytes(6, 0));
  // Arrow selectors 0..5 and the arrows' layouts by page.
  PutTable(0x7FE34, {0x7F9E5, 0x7FCA3, 0x7FC39, 0x7FCC0, 0x7FD27, 0x7FD87});
  PutTable(0x7FE4C, {0x7F9F5, 0x7FA1A, 0x7FA45, 0x7FAE2, 0x7FB53, 0x7FB7E, 0x7FE2B, 0x7FE2B,
                     0x7FBA9, 0x7FBF1});
  Put32(0x95E340, MenuText(">"));
  // The rows each page colours, first and end, by page 0..9.
  constexpr int16_t kRows[10][2] = {{1, 7}, {1, 8}, {2, 13}, {1, 9}, {1, 4},
                                    {1, 5}, {0, 0}, {0, 0},  {1, 3}, {1, 10}};
  for (uint32_t p = 0; p < 10; ++p) {
    Put16(0x1462E0 + 4 * p, static_cast<uint16_t>(kRows[p][0]));
    Put16(0x1462E2 + 4 * p, static_cast<uint16_t>(kRows[p][1]));
  }
}

void WriteActionHub() {
  constexpr uint32_t kHub = 0x7FE80;
  PutTable(0x808B0, {0x7FECA, 0x7FEF3, 0x7FF9C, 0x80143, 0x8049F, 0x80556, 0x808A8, 0x808A8,
                     0x80601, 0x8074A});
  // Value rows, actions 2..5: show, step left, step right, slide.
  for (uint32_t table : {0x808D8u, 0x808F8u, 0x80948u, 0x80978u, 0x80998u, 0x809C8u})
    PutRanked(table, kHub, {0, 1, 2, 3});
  // Other rows, actions 1..4: a cursor that arrived plays the move sound
  // before the arrows hide; the rest only hide them.
  for (uint32_t table : {0x808E8u, 0x80938u, 0x80958u, 0x80968u, 0x80988u, 0x809D8u})
    PutRanked(table, kHub, {1, 0, 1, 1});
  PutTable(0x80908, {0x8010A, 0x800F4, 0x8010A, 0x8010A});
  // The sound page: its actions, and rows 1 and 2 are the volumes.
  PutTable(0x80928, {0x80170, 0x80239, 0x80352, 0x80467});
  PutTable(0x80918, {0x8015D, 0x8048C});
  PutBytes(0x8091F, {0, 0, 0, 1, 1, 1, 1});
}

void WriteStepper() {
  constexpr uint32_t kNone = 0x857DD, kNoChange = 0x86100;
  PutTable(0x86474, {kNone, 0x857E5, 0x8596C, 0x85CAC, 0x85FB2, 0x8610B, kNoChange, kNoChange,
                     0x8616A, 0x861D9});
  PutTable(0x8649C, {0x85804, 0x85852, 0x858A0, 0x858DF, 0x8592D});
  PutTable(0x864B0,
           {0x8598F, 0x859EB, 0x85A47, 0x85AA3, 0x85AFF, 0x85B5B, 0x85BB7, kNone, 0x85C13});
  PutTable(0x864D4, {0x85CCF, 0x85D2F, 0x85D8F, kNone, 0x85E3F, 0x85F0D});
  PutTable(0x864EC, {0x86201, 0x8625B, 0x862CB, 0x8631E, 0x86370, 0x863AB, 0x863E6, 0x86421});
  // Bounds: low up to high - 1.
  Bounds(0x1461BC, 1, {{0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 2}});
  Bounds(0x1461DC, 2, {{0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 0}, {0, 2}});
  Bounds(0x146220, 1, {{0, 2}});
  // The sound page: the two volumes in percent, the music, and the sound
  // test's group (the index's range follows the group's).
  Bounds(0x95E344, 1, {{0, 101}, {0, 101}, {0, 4}, {0, 0}, {0, 4}, {0, 4}});
  for (uint32_t group = 0; group < 4; ++group) Bounds(0x146240 + 4 * group, 0, {{0, 4}});
}

// Page 0, the options menu: its title and six entries.
void WriteMenuTexts() {
  const char* const kEntries[7] = {"OPTIONS", "GENERAL", "CONTROLLER", "SOUND",
                                   "RECORDS", "SAVE",    "EXIT"};
  for (uint32_t i = 0; i < 7; ++i) Put32(0x955204 + 4 * i, MenuText(kEntries[i]));
  // Help lines, two per row.
  for (uint32_t row = 0; row < 7; ++row) {
    Put32(0x95DEAC + 8 * row, MenuText(std::string(kEntries[row]) + " HELP"));
    Put32(0x95DEB0 + 8 * row, MenuText("UP DOWN A B"));
  }
}

// Page 1, the general page: five values, the defaults and the leave item.
void WriteGeneralTexts() {
  Put32(0x955220, MenuText("GENERAL"));
  const char* const kNames[5] = {"LEVEL", "ROUNDS", "TIME", "SECOND", "EXTRA"};
  for (uint32_t row = 1; row <= 5; ++row) ValueTexts(0x955220 + 32 * row, kNames[row - 1], 8);
  Put32(0x9552E0, MenuText("DEFAULTS"));
  Put32(0x955300, MenuText("EXIT"));
  for (uint32_t row = 0; row < 8; ++row) {
    Put32(0x95DEE8 + 8 * row, MenuText("GENERAL HELP " + std::to_string(row)));
    Put32(0x95DEEC + 8 * row, MenuText("LEFT RIGHT CHANGE"));
  }
}

// Page 5, the save page: saving on leaving, load, save, leave.
void WriteSaveTexts() {
  Put32(0x95DCE0, MenuText("SAVE"));
  Put32(0x95DCE8, MenuText("AUTO SAVE OFF"));
  Put32(0x95DCEC, MenuText("AUTO SAVE ON"));
  Put32(0x95DCF0, MenuText("LOAD"));
  Put32(0x95DCF8, MenuText("SAVE NOW"));
  Put32(0x95DD00, MenuText("EXIT"));
  for (uint32_t row = 0; row < 5; ++row) {
    Put32(0x95E2B0 + 8 * row, MenuText("SAVE HELP " + std::to_string(row)));
    Put32(0x95E2B4 + 8 * row, MenuText("A CHOOSES"));
  }
}

// Page 3, the sound page: texts of 128 bytes, 30 to a row, the value texts
// formatted into their first ones; the rest are written here.
void WriteSoundTexts() {
  constexpr uint32_t kTexts = 0x9554C0, kRow = 30 * 128;
  const auto row_text = [&](uint32_t row, uint32_t k, const std::string& text) {
    PutString(kTexts + kRow * row + 128 * k, text);
  };
  row_text(0, 0, "SOUND");
  for (uint32_t k = 0; k < 4; ++k) {
    row_text(3, k, "MUSIC " + std::string(k + 1, 'I'));
    row_text(5, k, "GROUP " + std::string(k + 1, 'I'));
    row_text(7, k, "DEFAULTS");
  }
  row_text(4, 0, "EFFECTS");
  row_text(8, 0, "EXIT");
  PutString(0x1475C0, "MUSIC VOLUME %d");
  PutString(0x1475A4, "EFFECT VOLUME %d");
  PutString(0x147588, "SOUND %d");
  for (uint32_t row = 0; row < 9; ++row) {
    Put32(0x95E268 + 8 * row, MenuText("SOUND HELP " + std::to_string(row)));
    Put32(0x95E26C + 8 * row, MenuText("LEFT RIGHT CHANGE"));
  }
}

// The two help lines of a controller row. Each player's pair sits under
// that player's column, 24 units a character from x 34 or 338 of the 640
// wide screen, so a line holds at most twelve characters.
std::pair<std::string, std::string> ControllerHelp(uint32_t row) {
  if (row >= 2 && row <= 8) return {"BUTTON " + std::to_string(row - 1), "LEFT RIGHT"};
  if (row == 10) return {"VIBRATION", "LEFT RIGHT"};
  if (row == 11) return {"DEFAULTS", "A RESTORES"};
  if (row == 12) return {"EXIT", "A LEAVES"};
  return {"CONTROLLER", "UP DOWN"};
}

// Page 2, the controller settings: two columns of thirteen rows, each row
// with eight texts by value, its labels and marks, and the program's name.
// A column is 320 units wide: each button row has its button's label at
// x 34 and a mark at 58 before it, and the value sits between the row's
// arrows (146 .. 288 from the column's left, rows are 16 units a
// character from x 18), so the row's text begins with ten spaces.
void WriteControllerTexts() {
  PutString(0x147978, "pads.seq");
  const char* const kActions[8] = {"PUNCH", "KICK",  "GUARD", "THROW",
                                   "POWER", "TAUNT", "JUMP",  "NONE"};
  for (uint32_t row = 0; row < 13; ++row) {
    for (uint32_t v = 0; v < 8; ++v) {
      std::string text;
      if (row == 0) text = "PLAYER " + std::to_string(v + 1);
      if (row == 1) text = "BUTTONS";
      if (row >= 2 && row <= 8) text = std::string(10, ' ') + kActions[v];
      if (row == 10) text = v == 0 ? "RUMBLE    OFF" : "RUMBLE    ON";
      if (row == 11) text = "DEFAULTS";
      if (row == 12) text = "EXIT";
      Put32(0x955320 + 32 * row + 4 * v, MenuText(text));
      // Help lines by the row's value: only the button rows and the
      // vibration have values; the leave row's other texts are elsewhere.
      const uint32_t values = row >= 2 && row <= 8 ? 8 : row == 10 ? 2 : 1;
      if (v >= values) continue;
      const auto [what, how] = ControllerHelp(row);
      Put32(0x95DF28 + 4 * (16 * row + 2 * v), MenuText(what));
      Put32(0x95DF28 + 4 * (16 * row + 2 * v + 1), MenuText(how));
    }
  }
  // The leave row's lines outside a match and in a match of set-up mode 4.
  Put32(0x95E230, MenuText("EXIT"));
  Put32(0x95E234, MenuText("A LEAVES"));
  Put32(0x95E238, MenuText("BACK TO"));
  Put32(0x95E23C, MenuText("THE MATCH"));
  // The buttons' labels, one character each in the button's colour, and
  // the marks after them.
  const char* const kLabels[7] = {"B", "A", "X", "Y", "L", "R", "W"};
  const uint32_t kColours[7] = {0xFF4040FF, 0x40FF40FF, 0x4080FFFF, 0xFFFF40FF,
                                0xC0C0C0FF, 0xC0C0C0FF, 0xFFFFFFFF};
  for (uint32_t k = 0; k < 7; ++k) {
    Put32(0x95EFCC + 4 * k, MenuText(kLabels[k]));
    Put32(0x146424 + 4 * k, kColours[k]);
  }
  PutString(0x95EFE8, "*");
  PutString(0x95EFF0, "+");
}

}  // namespace

void WriteOptionsTables() {
  WriteDispatch();
  WriteWorkingCopy();
  WriteWidgets();
  WriteActionHub();
  WriteStepper();
  WriteMenuTexts();
  WriteGeneralTexts();
  WriteSaveTexts();
  WriteSoundTexts();
  WriteControllerTexts();
}

}  // namespace title
