// What a finished match unlocked: at most one character and at most one
// further unlock, recorded in the option record the save image keeps.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace game::modes {

// The image's tables of the announcements lie in the routine's own code.
constexpr uint32_t kUnlockCodeBegin = 0x7CB00, kUnlockCodeEnd = 0x7D100;

struct Unlocks {
  int32_t kind = -1;     // the character message, -1 for none
  int32_t further = -1;  // the further-unlock message, -1 for none
};

// Grants what the match's events earned and says what to announce.
Unlocks GrantUnlocks(X86Context& ctx);

// The announcement screen's frame loop; returns when every message is
// confirmed.
void ShowUnlockScreen(X86Context& ctx, Unlocks unlocks);

}  // namespace game::modes
