// The option pages of the diagnostic pause menu: the fields each page loads
// when it starts.
#pragma once

#include <cstdint>

#include "game/pause_menus/pause_block.h"

namespace pause_menus {

// GameOptionsPage +36..+52 from the option words and flag bits, port 0.
void LoadGameOptions(uint32_t data);

}  // namespace pause_menus
