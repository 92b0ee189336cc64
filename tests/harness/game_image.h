// The player's game image for tests that check the game's own data. Such
// tests skip, with the reason, where no game lies in an "assets" folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/kernel/xbe/image.h"
#include "tests/harness/guest_test.h"

namespace harness {

// Parses default.xbe from the "assets" folder found from the program's or
// the working folder: the unpacked file, or the first disc image holding
// it. False, with the reason, when there is none or it does not parse.
bool ReadGameExecutable(xbe::Image& image, std::string& why);

// Reads the executable as above and writes its sections into the guest
// image range (GuestTest::MapImage first).
bool LoadGameImage(std::string& why);

// A guest test over the player's game image: skips, with the reason, where
// there is none.
class GameImageTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    std::string why;
    if (!LoadGameImage(why)) GTEST_SKIP() << why;
  }
};

}  // namespace harness
