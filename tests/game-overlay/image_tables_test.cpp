// The game image's own switch tables of the overlay name only the cases the
// routines know. Runs only where the game is in an "assets" folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "game/overlay/overlay.h"
#include "runtime/app/find_game/find_game.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/xbe/image.h"
#include "runtime/platform/program_path.h"

namespace {

using namespace game::overlay;

// The executable's bytes from the assets folder, as a folder or a disc.
bool LoadExecutable(xbe::Image& image) {
  const auto assets = app::FindAssets(platform::ProgramPath().parent_path());
  if (!assets) return false;
  std::vector<unsigned char> bytes;
  const auto folder = *assets / "default.xbe";
  if (std::filesystem::exists(folder)) {
    std::ifstream in(folder, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    const auto discs = app::DiscImages(*assets);
    kernel::Disc disc;
    std::string error;
    if (discs.empty() || !disc.Open(discs.front(), error) || !disc.Load("default.xbe", bytes))
      return false;
  }
  std::string error;
  return image.Parse(std::move(bytes), error);
}

class ImageTables : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LoadExecutable(image_)) GTEST_SKIP() << "the game is not in assets";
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
