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
