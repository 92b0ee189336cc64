// The viewer program's tables and texts: its pages, its camera's steering
// modes, the node, motion, item and resource pages' item and line tables,
// and every text and constant they print or read. Line n of a page is
// message 256 + n; the end of the page (511) takes the node dump on the
// node page and the entry's values on the resource page.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kFirstLine = 257, kEndOfPage = 511;

void PutWords(uint32_t table, std::initializer_list<uint32_t> words) {
  uint32_t i = 0;
  for (uint32_t w : words) Put32(table + 4 * i++, w);
}

// A byte table for messages 257..511 (`first` the first message given).
void WriteLineBytes(uint32_t table, uint32_t first, const std::vector<uint8_t>& lines, uint8_t end,
                    uint8_t rest) {
  Bytes bytes(kEndOfPage - kFirstLine + 1, rest);
  for (size_t n = 0; n < lines.size(); ++n) bytes[first - kFirstLine + n] = lines[n];
  bytes.back() = end;
  PutBytes(table + kFirstLine, bytes);
}

void WriteTables() {
  // Pages 1..5: the node, motion, item and resource records, the model
  // placement.
  PutWords(0x8EEB4, {0x8ECA4, 0x8ECB2, 0x8ECC3, 0x8ECD4, 0x8ECE5});
  // Camera modes 1..6: orbit, pan, move, field of view, roll, reset; and
  // their names.
  PutWords(0x8D66C, {0x8D3AD, 0x8D3E3, 0x8D3FF, 0x8D41C, 0x8D435, 0x8D45C});
  WriteRankedTable(0x8D684, 0x8D340, {0, 1, 2, 3, 4, 5});
  // Node page: model, node, kind, four components; lines of the six items,
  // the dump at the end of the page.
  PutWords(0x8EACC, {0x8E0ED, 0x8E23B, 0x8E340, 0x8E38C, 0x8E438, 0x8E4E3, 0x8E58A});
  PutWords(0x8EAE8,
           {0x8E689, 0x8E6AD, 0x8E70F, 0x8E78B, 0x8E7AB, 0x8E7CB, 0x8E7EB, 0x8E80B, 0x8EAC0});
  WriteLineBytes(0x8EA0B, kFirstLine, {0, 1, 2, 3, 4, 5}, 7, 8);
  WriteRankedTable(0x8EC0C, 0x8E70F, {0, 1, 2, 3});
  // Motion page: six items and their lines.
  PutWords(0x8F448, {0x8F0D0, 0x8F0FC, 0x8F16A, 0x8F1F3, 0x8F27C, 0x8F2FD});
  PutWords(0x8F460, {0x8F393, 0x8F3AF, 0x8F3CB, 0x8F3E7, 0x8F403, 0x8F41F, 0x8F434, 0x8F43B});
  WriteLineBytes(0x8F37F, kFirstLine, {0, 1, 2, 3, 4, 5}, 6, 7);
  // Item page: texture kinds 0..10 by name, the rest by number.
  WriteRankedTable(0x8C804, 0x8C340, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 11});
  // Resource page: lines 2..4 (line 1 has its own block), the entry's
  // values at the end of the page.
  PutWords(0x8CAB8, {0x8CA1F, 0x8CA3E, 0x8CA68, 0x8CA84, 0x8CAAD});
  WriteLineBytes(0x8C9CA, 258, {0, 1, 2}, 3, 4);
}

struct Text {
  uint32_t address;
  const char* text;
};
// Each text must end before the next address the game names.
constexpr Text kTexts[] = {
    {0x141384, "S "},
    {0x141394, "A "},
    {0x1419F0, "%.1f %.1f %.1f %.1f"},
    {0x144968, "USE A"},
    {0x144978, "USE B"},
    {0x144988, "USE C"},
    {0x1449A4, "%d"},
    {0x1449A8, "KIND 10"},
    {0x1449B8, "KIND 9"},
    {0x1449C8, "KIND 8"},
    {0x1449D8, "KIND 7"},
    {0x1449E8, "KIND 6"},
    {0x1449F8, "KIND 5"},
    {0x144A08, "KIND 4"},
    {0x144A18, "KIND 3"},
    {0x144A28, "KIND 2"},
    {0x144A38, "KIND 1"},
    {0x144A48, "KIND 0"},
    {0x148410, "U12 %d"},
    {0x148420, "U8 %d"},
    {0x148430, "USE "},
    {0x148440, "U %d"},
    {0x148450, "USES %x"},
    {0x14845C, "T20 %.1f"},
    {0x14846C, "T16 %.1f"},
    {0x14847C, "T12 %d"},
    {0x14848C, "KIND "},
    {0x14849C, "H %d"},
    {0x1484AC, "W %d"},
    {0x1484BC, "SIZE %dK %d"},
    {0x1484D4, "T %d"},
    {0x1484E4, "TEX %x"},
    {0x1484F4, "%d %.1f"},
    {0x14850C, "%d %d"},
    {0x14851C, "%d %d"},
    {0x148528, "%.1f %.1f %.1f"},
    {0x148540, "%.1f %.1f %.1f"},
    {0x148558, "%.1f %.1f %.1f"},
    {0x148570, "%x %d %d %x %x"},
    {0x148590, "ITEM %d OF %d"},
    {0x1485A8, "ITEMS %d"},
    {0x1485C4, "VALUE %d"},
    {0x1485D4, "SUB %d OF %d"},
    {0x1485E8, "ENTRY %d OF %d"},
    {0x1485FC, "RES %d OF %d"},
    {0x148610, "RESOURCES"},
    {0x14861C, "%.2f %.2f %.2f"},
    {0x148634, "EL %.1f HD %.1f"},
    {0x148648, "FOV %.1f R %.1f"},
    {0x14865C, "T "},
    {0x148660, "E "},
    {0x148664, "RESET"},
    {0x148674, "ROLL"},
    {0x148684, "LENS"},
    {0x148694, "MOVE"},
    {0x1486A4, "PAN"},
    {0x1486B8, "ORBIT"},
    {0x1486CC, "viewer.mot"},
    {0x1486E0, "HEAD %.1f"},
    {0x1486F0, "AT "},
    {0x1486F4, "BIND "},
    {0x1486FC, "D "},
    {0x148700, "NODE %x %x %x"},
    {0x148718, "OBJ %x"},
    {0x148724, "WORLD "},
    {0x14872C, "P "},
    {0x148730, "FL %x %x"},
    {0x148740, "SCENE %x %x"},
    {0x148758, "W %.2f"},
    {0x148764, "Z %.2f"},
    {0x148770, "Y %.2f"},
    {0x14877C, "X %.2f"},
    {0x148788, "K3"},
    {0x148790, "SCALE"},
    {0x148798, "TURN"},
    {0x1487A0, "MOVE"},
    {0x1487A8, "KIND "},
    {0x1487B4, "-"},
    {0x1487CC, "FOLLOW"},
    {0x1487D4, "NO NODE %d"},
    {0x1487E4, "NODE %d/%d %x"},
    {0x1487F8, "MODEL %d OF %d"},
    {0x148808, "NODES"},
    {0x148818, "PLACEMENT"},
    {0x148828, "SPEED %d"},
    {0x148838, "LOOP %d"},
    {0x148848, "HOLD %d"},
    {0x148858, "BLEND %d"},
    {0x148868, "ROOT %d"},
    {0x148878, "MOTION %d"},
    {0x148888, "MODEL %d"},
};

void WriteTexts() {
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    const std::string text = kTexts[i].text;
    if (i + 1 < std::size(kTexts) && kTexts[i].address + text.size() >= kTexts[i + 1].address)
      throw std::runtime_error("a viewer text runs into the next: " + text);
    PutString(kTexts[i].address, text);
  }
}

// Only the viewer's own constants: those the camera moves and the actors
// share (the orbit's and the pan's) keep the value the other runs read.
void WriteConstants() {
  PutFloat(0x1419EC, 0.02f);   // the roll's step
  PutFloat(0x14840C, 150.0f);  // the widest field of view
  PutFloat(0x1486C8, 0.01f);   // the models' fall per frame
  PutFloat(0x1488A4, 0.01f);   // the motion speed's percent
}

}  // namespace

void WriteViewerTables() {
  WriteTables();
  WriteTexts();
  WriteConstants();
}

}  // namespace title
