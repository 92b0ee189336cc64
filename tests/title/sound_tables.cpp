// The sound layer's tables: which bank kind names its banks how, the stage
// and character bank tables, the environment presets, the bank path format
// and the formats the file names are spelled with.
#include <initializer_list>
#include <string>
#include "tests/title/state_tables.h"

#include "tests/title/title.h"

namespace title {

namespace {

// Bank kinds 0..5 onto the naming bodies: the common bank, the any-number
// bank, the two character kinds (players one and two), the stage banks and
// the second common bank.
constexpr uint32_t kKindTable = 0xC1EC8;
constexpr uint32_t kKindBodies[6] = {0xC1B54, 0xC1B7B, 0xC1CD4, 0xC1CD4, 0xC1BD5, 0xC1BA5};

}  // namespace

void WriteSoundTables() {
  for (uint32_t k = 0; k < 6; ++k) Put32(kKindTable + 4 * k, kKindBodies[k]);
  // Stage banks 1..10: the ten bodies give m = 1..8, 10, 9 in their order,
  // so bank n takes the body that gives m = n.
  WriteRankedTable(0xC1EE0, 0xC1BD5, {0, 1, 2, 3, 4, 5, 6, 7, 9, 8});
  // Character banks 1..17 take the seventeen bodies in their order.
  WriteRankedTable(0xC1F08, 0xC1CD4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // Environment presets 1..4 in the order they are listed.
  for (uint32_t i = 0; i < 4; ++i)
    Put32(0xC1A20 + 4 * i,
          std::initializer_list<uint32_t>{0xC18A5, 0xC18C5, 0xC1900, 0xC194C}.begin()[i]);

  // Sound requests. Music (category 2): number 0 starts a track and 3 stops
  // the music, as the game posts them (0x203 then 0x200 for a new track);
  // 1, 2 and 4 do nothing.
  const uint32_t music[5] = {0xC2100, 0xC2120, 0xC2120, 0xC211B, 0xC2120};
  for (uint32_t n = 0; n < 5; ++n) Put32(0xC2128 + 4 * n, music[n]);
  // Effects (category 3): the six bodies in their listed order; number 0
  // plays a code, 1 plays it in mode 1, 2 stops (all voices for -1), 3 and
  // 4 play straight into a free voice, 5..10 do nothing.
  const uint32_t effects[6] = {0xC262E, 0xC26A5, 0xC267D, 0xC26F4, 0xC27CF, 0xC288E};
  for (uint32_t i = 0; i < 6; ++i) Put32(0xC2898 + 4 * i, effects[i]);
  PutBytes(0xC28B0, Bytes{0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5});
  // Playing by code: every mode 0..3 leads to the play step.
  WriteRankedTable(0xC2478, 0xC23D0, {0, 0, 0, 0});
  // Stage music: stage n takes the n-th of the ten bodies, 7 bytes apart.
  for (uint32_t n = 0; n < 10; ++n) Put32(0xC2EB0 + 4 * n, 0xC2E42 + 7 * n);

  // The text formatters' kinds take their bodies in address order.
  const uint32_t first[5] = {0x4FCE9, 0x4FD0B, 0x4FD2D, 0x4FD4E, 0x4FD77};
  const uint32_t twin[5] = {0x4FE3A, 0x4FE5C, 0x4FE7E, 0x4FE9F, 0x4FEC8};
  for (uint32_t i = 0; i < 5; ++i) {
    Put32(0x4FE0C + 4 * i, first[i]);
    Put32(0x4FF8C + 4 * i, twin[i]);
  }
  // Eighteen names of seven letters each: a time part follows at the
  // eighth character.
  for (uint32_t i = 0; i < 18; ++i) {
    const uint32_t name = Room(8);
    PutString(name, "char_" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    Put32(0x14D420 + 4 * i, name);
  }
}

}  // namespace title
