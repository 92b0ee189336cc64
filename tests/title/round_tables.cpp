// The round's tables: what the round start, the fighting objects and the
// round's control read from the image.
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteRoundTables() {
  // A fighting object's loading flags by port 0..3: one flag word per port,
  // in the order of their code, for both object creators.
  WriteRankedTable(0x59C88, 0x59BB0, {0, 1, 2, 3});
  WriteRankedTable(0x59DA4, 0x59CA0, {0, 1, 2, 3});
  // The meters' round reset by kind 0..3: a fresh round (half gauge, no
  // damage), the carried values, the limit, and kind 3 as the carried ones.
  for (uint32_t kind = 0; kind < 4; ++kind)
    Put32(0x4ED5C + 4 * kind, (const uint32_t[]){0x4EBF9, 0x4EC16, 0x4ECD0, 0x4EC16}[kind]);
}

}  // namespace title
