// The players' re-deal: the game's table of eight body addresses, one per
// set-up phase, which the per-frame re-deal jumps through when controllers
// come or go.
#include "tests/title/choices.h"
#include "tests/title/title.h"

namespace title {

void WriteRedealTable() {
  constexpr uint32_t kPhaseBodies = 0x7B3EC;
  for (uint32_t phase = 0; phase < 8; ++phase)
    Put32(kPhaseBodies + 4 * phase, kRedealBodies[phase]);
}

}  // namespace title
