// The image data the stage's lights read: the light set-up's bodies by
// light type, numbered as the light upload's (0 directional, 1 point, 2 spot,
// 3 ambient: both routines list their bodies in that order).
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteStageTables() {
  constexpr uint32_t kTemplateTypes = 0x1A5FC, kLightSetUp = 0x1A4C0;
  WriteRankedTable(kTemplateTypes, kLightSetUp, {0, 1, 2, 3});
}

}  // namespace title
