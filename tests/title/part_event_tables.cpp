// The impact routine's part events, which its code holds in every game
// image: a byte for each part from 3 to 20 picks the event body (the other
// body does nothing) through the two-entry table. Any fighter's impact can
// reach them (an actor command's attack flags, a guard breaker, an effect on
// a part), so they belong to no single title choice.
#include <iterator>

#include "tests/title/title.h"

namespace title {

void WritePartEventTables() {
  constexpr uint32_t kPartEventTable = 0x45878, kPartEventBytes = 0x4587D;
  constexpr uint32_t kPartEventBodies[] = {0x4582A, 0x45876};
  constexpr uint32_t kFirstEventPart = 3, kLastEventPart = 20;
  for (uint32_t i = 0; i < std::size(kPartEventBodies); ++i)
    Put32(kPartEventTable + 4 * i, kPartEventBodies[i]);
  PutBytes(kPartEventBytes + kFirstEventPart, Bytes(kLastEventPart - kFirstEventPart + 1, 0));
}

}  // namespace title
