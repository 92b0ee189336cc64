// The round's status lines (round_status.h).
#include "tests/title/round_status.h"

#include "game/match_setup/setup_block.h"
#include "tests/title/script_tables.h"

namespace title {

using namespace scriptbuild;

namespace {
// The 32-bit family's A := A & ~B.
constexpr uint32_t kClearBits = 0xC5AD1;
}  // namespace

void OpenRoundStatus(ScriptImage& img) {
  if (!Chosen().setup_paths) return;
  img.Op(kInt32Family, kClearBits, At(Block(match_setup::kBlock), 0),
         Imm(match_setup::flag::kRoundUnderWay));
}

}  // namespace title
