// The front end's tables: the screen elements' kinds and states, the main
// menu's entry bodies, and the entries' texts and colours.
#include <string>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// Element kinds, the title's numbering: 1 text, 2 number, 3 sprite, 4 shape,
// 5 message, 6 empty; every other kind is created and drawn as empty.
constexpr uint32_t kCreateBodies[6] = {0x8AF22, 0x8AF5D, 0x8AFA1, 0x8B035, 0x8B0B3, 0x8B0E0};
constexpr uint32_t kDrawBodies[5] = {0x896A0, 0x896F7, 0x89755, 0x89868, 0x898AF};

constexpr const char* kEntryNames[11] = {"ARCADE",   "VERSUS",  "TIME ATTACK", "SURVIVAL",
                                         "TRAINING", "TEAM",    "WATCH",       "EXTRA",
                                         "MUSIC",    "UNLOCKS", "OPTIONS"};

}  // namespace

void WriteFrontEndTables() {
  for (uint32_t i = 0; i < 6; ++i) Put32(0x8B0E8 + 4 * i, kCreateBodies[i]);
  Bytes create(127, 5);
  for (uint32_t kind = 1; kind <= 6; ++kind) create[kind - 1] = static_cast<uint8_t>(kind - 1);
  PutBytes(0x8B100, create);
  for (uint32_t i = 0; i < 5; ++i) Put32(0x898B0 + 4 * i, kDrawBodies[i]);
  Bytes draw(64, 4);
  for (uint32_t kind = 1; kind <= 4; ++kind) draw[kind - 1] = static_cast<uint8_t>(kind - 1);
  PutBytes(0x898C4, draw);
  // The element task: start, run, end (240 and 241), nothing.
  WriteStateTable({"screen element",
                   0x8ADA8,
                   0x8ADBC,
                   {0x8ACEB, 0x8ACF5, 0x8AD85, 0x8AD8B, 0x8ADA3},
                   {{0, 0x8ACEB}, {1, 0x8ACF5}, {240, 0x8AD85}, {241, 0x8AD8B}},
                   0x8ADA3});

  // Main-menu entries 0..10 take the eleven bodies in their listed order:
  // the eight game modes, then the two choosing bodies and the held-button
  // route of the options entry.
  constexpr uint32_t kEntryBodies[11] = {0x8866A, 0x88675, 0x88684, 0x88693, 0x8869E, 0x886AD,
                                         0x886B9, 0x886C5, 0x886D1, 0x88785, 0x887B6};
  for (uint32_t i = 0; i < 11; ++i) Put32(0x888C4 + 4 * i, kEntryBodies[i]);
  for (uint32_t i = 0; i < 11; ++i) {
    const std::string name = kEntryNames[i];
    const uint32_t text = Room(static_cast<uint32_t>(name.size()) + 1);
    PutString(text, name);
    Put32(0x95EFA0 + 4 * i, text);
    // R, G, B in the upper three bytes, alpha below.
    Put32(0x1463D4 + 4 * i, 0x3060C0FF + (i << 24));
  }
}

}  // namespace title
