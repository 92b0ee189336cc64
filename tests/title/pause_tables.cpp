// The pause menus' tables and texts: the standard pause menu of a match
// (resume, the controller settings, quit after a confirmation) with its two
// sub-tasks, the settings pause menu of set-up mode 4 with its description
// panel, and the diagnostic pause menu with its two option pages. Each
// handler's state bytes pick its blocks by the one rule of
// state_tables.h: the first state builds the menu, the next runs it, the
// counting state follows it, 240 and 241 end it.
#include <string>
#include <utility>

#include "tests/title/menus.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The display options page's present-parameter blocks, a pointer a screen
// value (P0..P8).
constexpr uint32_t kPresentBlocks = 0x14D4E4;

// A table of pointers to the value names of a setting, in value order.
void NameTable(uint32_t table, std::initializer_list<const char*> texts) {
  uint32_t i = 0;
  for (const char* text : texts) Put32(table + 4 * i++, MenuText(text));
}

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
  // The item labels end their line, as the settings pause menu (which
  // places no line itself) lists them one under another.
  PutString(0x143728, "RESUME\n");
  PutString(0x14370C, "CONTROLLER\n");
  PutString(0x1436FC, "QUIT\n");
  PutString(0x143704, "SURE?");
  // The two choices go to one place on one line, and the line is centred
  // (the confirmation asks for aligned lines): each choice is padded with
  // blanks to the same seven characters, YES on the left of the line and
  // NO on its right, so that they stand side by side, two blanks apart.
  PutString(0x1436F4, "YES    ");
  PutString(0x1436EC, "     NO");
  // The boxes' margin left of the measured text.
  PutFloat(0x141960, 9.0f);
}

// The settings pause menu of set-up mode 4: fifteen items, resume first,
// then the selection and the ten further settings in the order the menu
// lists their edits, then the reset, the controller screen and quit.
void WriteSettingsPause() {
  WriteStateTable(
      {"settings pause",
       0x58404,
       0x58420,
       {0x57DC2, 0x57DFC, 0x57EFA, 0x582D5, 0x58332, 0x583BE, 0x583C5},
       {{0, 0x57DC2}, {1, 0x57DFC}, {2, 0x582D5}, {3, 0x58332}, {240, 0x583BE}, {241, 0x583C5}},
       0x57EFA});
  // Item edits: items 2..12 step the eleven settings, the rest edit nothing.
  constexpr uint32_t kEdits[] = {0x55CD5, 0x55D41, 0x55D72, 0x55DA4, 0x55DD6, 0x55E07,
                                 0x55E39, 0x55E6B, 0x55E9C, 0x55ECE, 0x55F00};
  for (uint32_t item = 1; item <= 15; ++item)
    Put32(0x579A4 + 4 * (item - 1), item >= 2 && item <= 12 ? kEdits[item - 2] : 0x57987);
  // Lines: the line blocks are listed selection first, then the ten value
  // lines, the four plain lines, the end record and the unhandled block.
  constexpr uint32_t kLines[] = {0x56097, 0x562C0, 0x564FA, 0x56760, 0x56961, 0x56B62,
                                 0x56DC8, 0x56FC9, 0x57279, 0x574CA, 0x576A5, 0x5608D,
                                 0x578B0, 0x578F6, 0x5793C, 0x57982, 0x57994};
  for (uint32_t i = 0; i < 17; ++i) Put32(0x579E0 + 4 * i, kLines[i]);
  Bytes lines(511 - 257 + 1, 16);
  lines[0] = 11;  // item 1: resume
  for (uint32_t item = 2; item <= 12; ++item) lines[item - 1] = static_cast<uint8_t>(item - 2);
  lines[12] = 12;         // 13: reset
  lines[13] = 13;         // 14: controller
  lines[14] = 14;         // 15: quit
  lines[511 - 257] = 15;  // the end record
  PutBytes(0x57923 + 257, lines);

  // The heading's box, the columns' measures and the heading line. The box
  // is as wide as its measured text and centred, so that text is padded
  // with blanks to fifteen characters: the box then holds both columns.
  // The label column is as wide as its measure's seven characters (the
  // longest label has six, of a narrower width); the value column's
  // measure places the right arrow, eight characters on from the left one.
  PutText(0x143354, 16, "SETTINGS       ");
  PutText(0x143E1C, 20, "SETTING");
  PutText(0x143E10, 12, "  VALUE ");
  // The heading and every line end with a line feed: the menu places only
  // the first line, and the list's cursor moves down a line at each.
  PutText(0x143E00, 16, "MATCH SETTINGS\n");
  // Labels, each within the room before the next; three take a suffix.
  // The suffix is blank: on the selection's line, which is centred as a
  // whole and puts its value right after the label's own letters, the
  // blanks are the room of its value and arrows; on the other two it only
  // pads the label.
  PutText(0x143DF8, 8, "MODE");
  PutText(0x143DE4, 20, "    ");
  PutText(0x143DC8, 16, "BLANK");
  PutText(0x143DB0, 16, "SPEED");
  PutText(0x143DA0, 16, "TRAIL");
  PutText(0x143D94, 12, "SHADE");
  PutText(0x143D84, 16, "LINES");
  PutText(0x143D74, 16, "MIRROR");
  PutText(0x143D64, 16, "PACE");
  PutText(0x143D5C, 8, "HUD");
  PutText(0x143D4C, 16, "FADE");
  PutText(0x143D3C, 16, "SOUND");
  PutText(0x143D18, 32, "RESET SETTINGS\n");
  // Arrows: the highlighted pair and the plain pair; a right arrow ends its
  // line.
  PutText(0x143DDC, 4, "<");
  PutText(0x143DD8, 4, ">\n");
  PutText(0x141858, 4, "<");
  PutText(0x143D38, 4, ">\n");
  // Value columns: the width the name is centred in (the value column's
  // measure, so that the name stands midway between the arrows), the
  // label's indent, the arrow's shift.
  PutFloat(0x143DC0, 144.0f);
  PutFloat(0x143DC4, 8.0f);
  PutFloat(0x143DE0, 6.0f);
  // Value names of each setting.
  NameTable(0x14D544, {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11",
                       "S12", "S13", "S14"});
  NameTable(0x14D580, {"OFF", "ON"});
  NameTable(0x14D588, {"NONE", "LOW", "HIGH"});
  NameTable(0x14D594, {"OFF", "THIN", "WIDE"});
  NameTable(0x14D5A0, {"X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10", "X11",
                       "X12", "X13", "X14"});
  NameTable(0x14D5DC, {"NO", "YES"});
  NameTable(0x14D5F4, {"NORMAL", "FAST", "FASTER", "TOP"});
  NameTable(0x14D604, {"OFF", "SOFT", "HARD"});

  // The description panel: items 1 and 2 take the first two blocks (the
  // selection chooses again by its value), values 0..14 the next fifteen
  // blocks, items 3..15 the last thirteen.
  constexpr uint32_t kValueTexts[15] = {0x54BD6, 0x54BF9, 0x54C17, 0x54C37, 0x54C59,
                                        0x54C79, 0x54C99, 0x54CBB, 0x54CDB, 0x54CFB,
                                        0x54D1B, 0x54D3B, 0x54D9B, 0x54DFB, 0x54E17};
  constexpr uint32_t kItemTexts[13] = {0x54E57, 0x54E92, 0x54ECD, 0x54EEB, 0x54F09,
                                       0x54F27, 0x54F4B, 0x54F8B, 0x54FAB, 0x54FCB,
                                       0x54FEB, 0x55029, 0x55048};
  Put32(0x550C8, 0x54B89);
  Put32(0x550CC, 0x54BBF);
  for (uint32_t i = 0; i < 13; ++i) Put32(0x550D0 + 4 * i, kItemTexts[i]);
  for (uint32_t i = 0; i < 15; ++i) Put32(0x55104 + 4 * i, kValueTexts[i]);
  // Its texts, in address order, each within the room before the next.
  constexpr uint32_t kTexts[] = {
      0x143754, 0x14376C, 0x143794, 0x1437A8, 0x1437D0, 0x1437EC, 0x143814, 0x143834, 0x143864,
      0x14389C, 0x1438C0, 0x1438DC, 0x14390C, 0x14393C, 0x14396C, 0x143994, 0x1439AC, 0x1439D4,
      0x1439F8, 0x143A24, 0x143A50, 0x143A7C, 0x143AB8, 0x143AF4, 0x143B14, 0x143B38, 0x143B5C,
      0x143B80, 0x143BA4, 0x143BC8, 0x143BF4, 0x143C14, 0x143C40, 0x143C68, 0x143C88, 0x143CA0};
  constexpr uint32_t kCount = sizeof kTexts / sizeof kTexts[0];
  for (uint32_t i = 0; i < kCount; ++i) {
    const uint32_t room = i + 1 < kCount ? kTexts[i + 1] - kTexts[i] : 16;
    PutText(kTexts[i], room, "TEXT " + std::to_string(i) + " ");
  }
}

// The diagnostic pause menu (while the debug level is set): resume, the
// display and game options pages, and the three walks, with its labels
// printed through the text list.
void WriteDiagnosticPause() {
  WriteStateTable({"diagnostic pause",
                   0x58884,
                   0x58898,
                   {0x585CF, 0x585FB, 0x58608, 0x58847, 0x5884E},
                   {{0, 0x585CF}, {1, 0x58608}, {240, 0x58847}, {241, 0x5884E}},
                   0x585FB});
  // Items 2..6 take the five actions in order.
  PutTable(0x5898C, {0x587BE, 0x587C9, 0x587D4, 0x587E3, 0x587FA});
  // Item messages 1..6 take the one item block; label messages 257..262
  // print the six labels, 511 ends, the rest are not handled.
  PutTable(0x53898, {0x5388D});
  PutBytes(0x5389B + 1, Bytes(6, 0));
  WriteRankedTable(0x538A4, 0x537E0, {0, 1, 2, 3, 4, 5, 6, 7});
  Bytes labels(511 - 257 + 1, 7);
  for (uint8_t i = 0; i < 6; ++i) labels[i] = i;
  labels[511 - 257] = 6;
  PutBytes(0x537C3 + 257, labels);
  PutText(0x14352C, 16, "DEBUG PAUSE");
  PutText(0x143520, 8, "GO");
  PutText(0x143518, 8, "SHOW");
  PutText(0x143510, 8, "GAME");
  PutText(0x143508, 8, "HEAP");
  PutText(0x143500, 8, "TASK");
  PutText(0x1434F8, 8, "CLASS");
  PutText(0x144FF8, 8, "OFF");
  PutText(0x145000, 8, "ON");

  // The display options page: its task's states, edits 1..6 in order, its
  // six lines, the end and the unhandled messages.
  WriteStateTable({"display options page",
                   0x57C34,
                   0x57C48,
                   {0x57B60, 0x57BC0, 0x57BF6, 0x57BFD, 0x57C2C},
                   {{0, 0x57B60}, {1, 0x57BC0}, {240, 0x57BF6}, {241, 0x57BFD}},
                   0x57C2C});
  PutTable(0x553B8, {0x55168, 0x551B2, 0x551E9, 0x5522A, 0x55261, 0x55299});
  WriteRankedTable(0x553D0, 0x55140, {0, 1, 2, 3, 4, 5, 6, 7});
  PutBytes(0x552EF + 257, labels);
  PutText(0x143D08, 16, "SHOW");
  PutText(0x143CF8, 16, "SCREEN %s");
  PutText(0x143CE8, 16, "EDGE %s");
  PutText(0x143CD8, 16, "TONE %s");
  PutText(0x143CCC, 12, "WIRE ");
  PutText(0x143CC0, 12, "BOX ");
  PutText(0x143CB0, 16, "COUNT %d");
  NameTable(0x14D508, {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"});
  // The present-parameter blocks the screen value applies as it steps,
  // one a value: the title has one display mode, so each is the device's
  // default block.
  for (uint32_t v = 0; v < 9; ++v) Put32(kPresentBlocks + 4 * v, kDeviceBlock);
  NameTable(0x14D52C, {"SOFT", "SHARP", "NONE"});
  NameTable(0x14D538, {"WARM", "COOL", "GREY"});

  // The game options page: states, edits 1..13 in order, thirteen lines,
  // the end, the unhandled messages; the per-port copies by port 0..3, and
  // each value line's names in order.
  WriteStateTable({"game options page",
                   0x55640,
                   0x55654,
                   {0x55520, 0x555CD, 0x55603, 0x5560A, 0x5563A},
                   {{0, 0x55520}, {1, 0x555CD}, {240, 0x55603}, {241, 0x5560A}},
                   0x5563A});
  PutTable(0x54254, {0x53B63, 0x53B8D, 0x53BB7, 0x53BE1, 0x53C0B, 0x53C38, 0x53C65, 0x53CA2,
                     0x53CDF, 0x53D1C, 0x53D59, 0x53DAF, 0x53DF0});
  PutTable(0x54288, {0x53E5C, 0x53E72, 0x53ED7, 0x53FF3, 0x5408B, 0x540DF, 0x54188, 0x541A4,
                     0x541C0, 0x541DC, 0x541F8, 0x54214, 0x54230, 0x54248, 0x5424C});
  Bytes lines(511 - 257 + 1, 14);
  for (uint8_t i = 0; i < 13; ++i) lines[i] = i;
  lines[511 - 257] = 13;
  PutBytes(0x541C3 + 257, lines);
  WriteRankedTable(0x53A6C, 0x539D0, {0, 1, 2, 3});
  WriteRankedTable(0x53B18, 0x53A80, {0, 1, 2, 3});
  for (const auto& [table, count] :
       {std::pair{0x543C4u, 4u}, {0x543D4u, 15u}, {0x54410u, 8u}, {0x54430u, 4u}, {0x54440u, 8u}})
    for (uint32_t i = 0; i < count; ++i) WriteRankedTable(table + 4 * i, 0x53E4C + i, {0});
  PutText(0x1436DC, 16, "GAME");
  PutText(0x1436D0, 12, "PORT %d");
  PutText(0x1436C4, 12, "TEAM ");
  PutText(0x1436B4, 8, "RED");
  PutText(0x1436AC, 8, "BLUE");
  PutText(0x14369C, 16, "AUTO");
  PutText(0x143690, 12, "CPU ");
  PutText(0x142FB0, 4, "0");
  const uint32_t kLevels[] = {0x143688, 0x143680, 0x143678, 0x143670, 0x143668, 0x143660,
                              0x143658, 0x143650, 0x143648, 0x143640, 0x143638, 0x143630,
                              0x143628, 0x143620, 0x14360C, 0x143604, 0x1435FC, 0x1435F4,
                              0x1435EC, 0x1435E4, 0x1435DC, 0x1435C8, 0x1435C0, 0x1435B8,
                              0x1435B0, 0x1435A8, 0x1435A0, 0x143598, 0x143590};
  uint32_t n = 1;
  for (uint32_t at : kLevels) PutText(at, 8, "L" + std::to_string(n++) + "");
  PutText(0x143614, 12, "LEVEL ");
  PutText(0x1435D0, 12, "SIDE ");
  for (const auto& [at, text] : {std::pair{0x143584u, "SLOW "},
                                 {0x143578u, "GRID "},
                                 {0x14356Cu, "BOXES "},
                                 {0x143560u, "PATHS "},
                                 {0x143554u, "LIGHT "},
                                 {0x143548u, "STEP "},
                                 {0x14353Cu, "NOTES "}})
    PutText(at, 12, text);
}

}  // namespace

void WritePauseTables() {
  WriteStandardPause();
  WriteSettingsPause();
  WriteDiagnosticPause();
}

}  // namespace title
