// The sound and movie test screens' tables and texts. The game lists the
// sound test's item bodies, line bodies and bank bodies; which menu row
// takes which is the title's choice: row r (item code r + 1, line code
// 257 + r) pairs an item with the line that shows what it changes, and the
// option the screen only shows takes the last row, beside the item that
// does nothing.
#include <cstdio>
#include <iterator>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

struct Row {
  uint32_t item, line;
};
constexpr Row kRows[] = {
    {0xC2F09, 0xC359A},  // the stream volume
    {0xC2F38, 0xC35B5},  // the effects volume
    {0xC2F67, 0xC35D0},  // the on/off option
    {0xC2F96, 0xC35EB},  // the music track
    {0xC3008, 0xC3606},  // the music state
    {0xC304C, 0xC363E},  // the placeholder
    {0xC3066, 0xC3650},  // the bank selector and its load
    {0xC334C, 0xC3891},  // the bank entry played as an effect
    {0xC33C8, 0xC38B2},  // the bank entry played as a voice
    {0xC3466, 0xC38D3},  // the environment preset
    {0xC34A4, 0xC3952},  // its first argument
    {0xC34E2, 0xC396D},  // its second argument
    {0xC3520, 0xC3988},  // the mirrored value
    {0xC399E, 0xC357F},  // nothing to change; the option shown
};
constexpr uint32_t kItemTable = 0xC39AC, kLineTable = 0xC3A60, kLineBytes = 0xC399F;
constexpr uint32_t kLineBodies[] = {0xC357F, 0xC359A, 0xC35B5, 0xC35D0, 0xC35EB, 0xC3606,
                                    0xC363E, 0xC3650, 0xC3891, 0xC38B2, 0xC38D3, 0xC3952,
                                    0xC396D, 0xC3988, 0xC399E, 0xC39A3};
constexpr uint32_t kNoLine = 14;  // the line body that prints nothing
constexpr uint32_t kFirstLine = 257, kLastLine = 511;

// Bank selector s takes the s-th bank body the game lists; the two values
// past them load nothing.
constexpr uint32_t kBankTable = 0xC39E4, kBankSelectors = 31;
constexpr uint32_t kBankBodies[] = {
    0xC30B6, 0xC30C1, 0xC30F0, 0xC3102, 0xC3116, 0xC312A, 0xC313E, 0xC3152, 0xC3169, 0xC3180,
    0xC3197, 0xC31AE, 0xC31C5, 0xC31DC, 0xC31F3, 0xC320A, 0xC3221, 0xC3238, 0xC324F, 0xC3266,
    0xC327D, 0xC3294, 0xC32AB, 0xC32C2, 0xC32D9, 0xC32F0, 0xC3307, 0xC331E, 0xC3335};

uint32_t Index(const uint32_t* list, size_t count, uint32_t body) {
  for (size_t i = 0; i < count; ++i)
    if (list[i] == body) return static_cast<uint32_t>(i);
  return 0;
}

void WriteSoundTestTables() {
  for (uint32_t i = 0; i < std::size(kLineBodies); ++i) Put32(kLineTable + 4 * i, kLineBodies[i]);
  Bytes lines(kLastLine - kFirstLine + 1, static_cast<uint8_t>(kNoLine));
  for (uint32_t r = 0; r < std::size(kRows); ++r) {
    Put32(kItemTable + 4 * r, kRows[r].item);
    lines[r] = static_cast<uint8_t>(Index(kLineBodies, std::size(kLineBodies), kRows[r].line));
  }
  PutBytes(kLineBytes + kFirstLine, lines);
  for (uint32_t s = 0; s < kBankSelectors; ++s)
    Put32(kBankTable + 4 * s, s < std::size(kBankBodies) ? kBankBodies[s] : kBankBodies[0]);
  // The bank line's name for selector s is the s-th text (the last value
  // has none); the environment line's for mode m the m-th.
  std::initializer_list<uint32_t> ranks = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29, 30};
  WriteRankedTable(0xC3BA0, 0xC3650, ranks);
  WriteRankedTable(0xC3C1C, 0xC38D3, {0, 1, 2, 3, 4});
}

void WriteTestScreenTexts() {
  // The menus' cursor marker and the other rows' indent.
  PutString(0x144FF0, ">");
  PutString(0x144FF4, " ");
  // The sound test's heading and lines.
  PutString(0x14A150, "SOUND TEST");
  PutString(0x14A140, "OPTION %d");
  PutString(0x14A130, "MUSIC %d");
  PutString(0x14A120, "EFFECTS %d");
  PutString(0x14A110, "SWITCH %d");
  PutString(0x14A0FC, "TRACK %d");
  PutString(0x14A0E0, "STOPPED");
  PutString(0x14A0EC, "PLAYING");
  PutString(0x14A0D0, "DSP");
  PutString(0x14A0C4, "BANK ");
  for (uint32_t i = 0; i < 30; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "BANK%02u", i);
    PutString(0x14A0B8 - 12 * i, name);
  }
  PutString(0x149F40, "EFFECT %d:%d");
  PutString(0x149F24, "VOICE %d:%d");
  PutString(0x149F18, "ROOM ");
  PutString(0x1436BC, "OFF");
  PutString(0x149F10, "SMALL");
  PutString(0x149F08, "HALL");
  PutString(0x149F00, "CAVE");
  PutString(0x149EF8, "OPEN");
  PutString(0x149EE8, "ROOM A %d");
  PutString(0x149ED8, "ROOM B %d");
  PutString(0x149EC8, "MIX %d");
  // The banks the selector loads: the first two load the start-up loader's
  // banks (named with it), the characters' and stages' all load the stage
  // bank.
  for (uint32_t i = 0; i < 9; ++i) PutString(0x147834 - 24 * i, "stage.bnk");
  for (uint32_t address : {0x14775Cu, 0x147744u, 0x14772Cu, 0x1476E4u, 0x1476B4u, 0x147684u,
                           0x147654u, 0x14766Cu, 0x1475DCu, 0x1475F4u, 0x14763Cu, 0x14760Cu,
                           0x14769Cu, 0x147624u, 0x1476CCu, 0x147714u, 0x1476FCu})
    PutString(address, "stage.bnk");
  // The movie test's heading and line.
  PutString(0x14A16C, "MOVIE TEST");
  PutString(0x14A164, "NO %d");
}

// The text list's characters besides letters and digits: the glyph
// routine's eight cases in code order (a point, a short line, five stroke
// glyphs, nothing); '.' is the point, '-' the line, and every other
// character draws nothing.
void WriteGlyphClasses() {
  WriteRankedTable(0x7664C, 0x76380, {0, 1, 2, 3, 4, 5, 6, 7});
  constexpr uint8_t kPoint = 0, kLine = 1, kNothing = 7;
  Bytes classes(127, kNothing);
  classes['.'] = kPoint;
  classes['-'] = kLine;
  PutBytes(0x7666C + 36, Bytes(classes.begin() + 36, classes.end()));
}

}  // namespace

void WriteTestScreenTables() {
  WriteSoundTestTables();
  WriteTestScreenTexts();
  WriteGlyphClasses();
}

}  // namespace title
