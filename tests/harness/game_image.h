// The player's game image for tests that check the game's own data.
#pragma once

#include <string>

namespace harness {

// Writes the sections of default.xbe from the "assets" folder into the guest
// image range (GuestTest::MapImage first). False, with the reason, when the
// game is not there or cannot be read.
bool LoadGameImage(std::string& why);

}  // namespace harness
