// The option screens mode nine runs before its programs: their state
// tables, the item procedures' item, line and value tables, and every text
// they print. Item n's line is message 256 + n; the end of the page (511)
// takes the block that answers without printing, but on the viewer's
// screen it shows the preview of the name the words make. The value
// tables' last entries name the procedure's own inner entry points (the
// eighth level string, the bare returns), as the game's tables may.
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kLastMessage = 511, kFirstLine = 257;

// A byte table for messages 257..511: line n (message 256 + n) takes
// lines[n - 1], the end of the page `end`, every other message `rest`.
void WriteLineBytes(uint32_t table, const std::vector<uint8_t>& lines, uint8_t end, uint8_t rest) {
  Bytes bytes(kLastMessage - kFirstLine + 1, rest);
  for (size_t n = 0; n < lines.size(); ++n) bytes[n] = lines[n];
  bytes.back() = end;
  PutBytes(table + kFirstLine, bytes);
}

// A string table at `table` whose entries point at texts of the title's own
// room.
void WriteNames(uint32_t table, std::initializer_list<const char*> names) {
  uint32_t i = 0;
  for (const char* name : names) {
    const uint32_t at = Room(static_cast<uint32_t>(std::string(name).size() + 1));
    PutString(at, name);
    Put32(table + 4 * i++, at);
  }
}

void WriteStates() {
  // Blocks in code order: initialise, run, finish with write-back, finish
  // without, nothing.
  for (auto [jump, routine, bytes] :
       {std::tuple{0x51820u, 0x513D0u, 0x51834u}, std::tuple{0x51A58u, 0x51930u, 0x51A6Cu}})
    WriteRankedStates(jump, routine, 5, bytes, {{0, 0}, {1, 1}, {240, 2}, {241, 3}}, 4);
}

// Per-port options: six items a port, item j's line is block j % 6; then
// the blocks answering 0 and 1.
void WritePerPort() {
  std::initializer_list<uint32_t> items = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                           12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  WriteRankedTable(0x50610, 0x50090, items);
  WriteRankedTable(0x50670, 0x50090, {0, 1, 2, 3, 4, 5, 6, 7});
  std::vector<uint8_t> lines;
  for (uint8_t j = 0; j < 24; ++j) lines.push_back(j % 6);
  WriteLineBytes(0x505D7, lines, 6, 7);
  PutString(0x142E08, "PORT OPTIONS");
  constexpr const char* kKinds[] = {"CHR %s", "VAR %s", "LIFE %d", "VAL %d", "LOW %s", "HIGH %s"};
  for (uint32_t j = 0; j < 24; ++j) {
    // The port's number is part of the text; the value is the format's
    // only argument.
    char text[12];
    std::snprintf(text, sizeof text, "%u %s", j / 6 + 1, kKinds[j % 6]);
    PutString(0x142DFC - 12 * j, text);
  }
  WriteNames(0x14D468, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"});
  WriteNames(0x14D494, {"0", "1", "2", "3", "4", "5", "6", "7"});
  WriteNames(0x14D4B4, {"OFF", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"});
}

// General options: sixteen items, each line its own block; item 8's line
// goes through the procedure's inner entry point that prints it, the end
// of the page through the block answering 0 (the block answering 1 is left
// out: no message the menu sends needs it).
void WriteGeneral() {
  std::initializer_list<uint32_t> items = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  WriteRankedTable(0x50D34, 0x507E0, items);
  WriteRankedTable(0x50D74, 0x507E0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  constexpr uint32_t kItemEightLine = 0x50C40;
  Put32(0x50D74 + 4 * 17, kItemEightLine);
  std::vector<uint8_t> lines;
  for (uint8_t n = 0; n < 16; ++n) lines.push_back(n);
  lines[7] = 17;
  WriteLineBytes(0x50CBB, lines, 16, 16);
  // The value strings of items 3, 5 and 6; each table's last value goes
  // through an inner entry point (a bare return, or the level's eighth
  // string).
  WriteRankedTable(0x50EBC, 0x507E0, {0, 1, 2, 3, 4});
  Put32(0x50EBC + 4 * 5, 0x50C13);
  WriteRankedTable(0x50ED8, 0x507E0, {0, 1, 2});
  Put32(0x50ED8 + 4 * 3, 0x50C15);
  WriteRankedTable(0x50EE8, 0x507E0, {0, 1, 2, 3, 4, 5, 6});
  Put32(0x50EE8 + 4 * 7, 0x50C06);
  PutString(0x143000, "GENERAL");
  PutString(0x142FF4, "SCENE %d");
  PutString(0x142FE4, "SETUP %d");
  PutString(0x142FD8, "MODE ");
  PutString(0x142FD0, "ZERO");
  PutString(0x142FC8, "ONE");
  PutString(0x142FC0, "TWO");
  PutString(0x142FB8, "THREE");
  // Mode 4's name, 0x142FB0, is also the settings pause menu's first
  // computer level: the pause tables write it ("0").
  PutString(0x142FA8, "FIVE");
  PutString(0x142F9C, "ROUNDS %d");
  PutString(0x142F90, "TIME ");
  PutString(0x142F80, "SHORT");
  PutString(0x142F70, "NORMAL");
  PutString(0x142F60, "LONG");
  PutString(0x142F50, "ENDLESS");
  PutString(0x142F44, "LEVEL ");
  PutString(0x142F38, "EASIEST");
  PutString(0x142F2C, "EASIER");
  PutString(0x142F20, "EASY");
  PutString(0x142F18, "MID");
  PutString(0x142F08, "HARD");
  PutString(0x142EF4, "HARDER");
  PutString(0x142EEC, "MAX");
  PutString(0x142EE0, "BEYOND");
  PutString(0x142ED0, "A96 %d");
  PutString(0x142EBC, "A98 %d");
  PutString(0x142EA8, "A100 %d");
  PutString(0x142E94, "A102 %d");
  PutString(0x142E80, "A104 %d");
  PutString(0x142E6C, "A106 %d");
  PutString(0x142E58, "B52 %d");
  PutString(0x142E44, "RUMBLE %d");
  PutString(0x142E30, "MODULUS %d");
  PutString(0x142E1C, "DEBUG %d");
}

// The viewer's words: five items, the five lines, the preview at the end
// of the page. Kinds 0 and 3 show the value as a number, 1 and 4 as a
// name, 2 as the text of 0 or a number.
void WriteValueKind() {
  WriteRankedTable(0x51284, 0x50F40, {0, 1, 2, 3, 4});
  WriteRankedTable(0x51298, 0x50F40, {0, 1, 2, 3, 4, 5, 6});
  WriteLineBytes(0x511B3, {0, 1, 2, 3, 4}, 5, 6);
  WriteRankedTable(0x513B4, 0x50F40, {0, 1, 2, 0, 1});
  PutString(0x143084, "VIEWER");
  PutString(0x143078, "KIND %s");
  PutString(0x143070, "VALUE ");
  PutString(0x143068, "%d");
  PutString(0x143064, "%s");
  PutString(0x14305C, "NONE");
  PutString(0x14304C, "ARG %d");
  PutString(0x143040, "VAR %s");
  PutString(0x143034, "NUM %d");
  PutString(0x14302C, "SAME ");
  PutString(0x143014, "NAME %s");
  WriteNames(0x14D408, {"NUMBER", "PROGRAM", "PLAIN", "COUNT", "SET"});
}

}  // namespace

void WriteOptionScreenTables() {
  WriteStates();
  WritePerPort();
  WriteGeneral();
  WriteValueKind();
}

}  // namespace title
