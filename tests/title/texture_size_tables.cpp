// The texture size routine's tables: a byte a pixel format picks the rule
// by, and the rules' bodies in their order. The viewer's resource and item
// pages size texture sets through it.
#include "tests/title/choices.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

void WriteTextureSizeTables() {
  constexpr uint32_t kRoutine = 0x759D0, kRules = 0x75A54, kRuleOfFormat = 0x75A68;
  WriteRankedTable(kRules, kRoutine, {0, 1, 2, 3, 4});
  PutBytes(kRuleOfFormat, Bytes(std::begin(kTextureSizeRules), std::end(kTextureSizeRules)));
}

}  // namespace title
