// The pad layer's tables: which byte of a controller's reading, once
// pressed far enough, sets which button bit of the game's pad words; and
// which port feeds which player until controllers are dealt anew.
#include "tests/title/choices.h"
#include "tests/title/title.h"

namespace title {

void WritePadTables() {
  constexpr uint32_t kAnalogButtons = 0x14CD28;  // 8 × {byte index, bits}
  for (uint32_t i = 0; i < 8; ++i) {
    Put32(kAnalogButtons + 8 * i, i);
    Put32(kAnalogButtons + 8 * i + 4, kAnalogButtonBits[i]);
  }
  // Port i feeds player i, and the copy taken before a change agrees.
  constexpr uint32_t kPlayerOfPort = 0x9551D4, kPortOfPlayer = 0x9551D8,
                     kPortOfPlayerCopy = 0x9551DC;
  const Bytes in_order = {0, 1, 2, 3};
  for (uint32_t table : {kPlayerOfPort, kPortOfPlayer, kPortOfPlayerCopy})
    PutBytes(table, in_order);
}

}  // namespace title
