// The game image's own switch tables of the overlay name only the cases the
// routines know. Runs only where the game is in an "assets" folder.
#include <gtest/gtest.h>

#include <set>

#include "game/overlay/overlay.h"
#include "tests/harness/game_image.h"

namespace {

using namespace game::overlay;

class ImageTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!harness::ReadGameExecutable(image_, why)) GTEST_SKIP() << why;
  }
  // The byte at a guest address of the loaded image.
  uint8_t Byte(uint32_t address) const {
    for (const xbe::Section& s : image_.sections) {
      if (address >= s.virtual_address && address - s.virtual_address < s.raw_size)
        return image_.bytes.at(s.raw_address + (address - s.virtual_address));
    }
    ADD_FAILURE() << std::hex << address << " is in no section's data";
    return 0;
  }
  uint32_t Word(uint32_t address) const {
    return Byte(address) | Byte(address + 1) << 8 | Byte(address + 2) << 16 |
           uint32_t{Byte(address + 3)} << 24;
  }

  xbe::Image image_;
};

TEST_F(ImageTables, EveryEntryIsACaseTheRoutineNames) {
  const std::set<uint32_t> blend = {0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2};
  for (uint32_t m = 1; m <= 15; ++m)
    EXPECT_TRUE(blend.count(Word(kBlendCases + 4 * Byte(kBlendBytes + m - 1)))) << "mode " << m;

  const std::set<uint32_t> pass = {0xB2B9A, 0xB2BB0, 0xB2BC3, 0xB2BD9, 0xB2BE6};
  for (uint32_t n = 0; n < 5; ++n) EXPECT_TRUE(pass.count(Word(kPassCases + 4 * n))) << n;

  std::set<uint32_t> axis;
  for (uint32_t c = 'X'; c <= 'z'; ++c) {
    const uint32_t entry = Word(kAxisCases + 4 * Byte(kAxisBytes + c - 'X'));
    EXPECT_TRUE(entry >= 0xB31F0 && entry < 0xB3260) << char(c);
    axis.insert(entry);
  }
  EXPECT_LE(axis.size(), 4u);
}

}  // namespace
