// Against the player's game image, when one is in "assets" (as the folder
// form's default.xbe or a disc image): every entry of the light and material
// routines' case tables names a body the routines know, and the stage
// mapping maps n to n. Skipped without an image.
#include <fstream>
#include <iterator>

#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "runtime/app/find_game/find_game.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/xbe/image.h"
#include "runtime/platform/program_path.h"
#include "tests/harness/guest_test.h"

namespace {

namespace fs = std::filesystem;

// The player's default.xbe, or empty.
std::vector<unsigned char> PlayerImage() {
  std::vector<unsigned char> bytes;
  for (const fs::path& start : {platform::ProgramDir(), fs::current_path()}) {
    const auto assets = app::FindAssets(start);
    if (!assets) continue;
    std::ifstream file(*assets / "default.xbe", std::ios::binary);
    if (file) return {std::istreambuf_iterator<char>(file), {}};
    for (const fs::path& image : app::DiscImages(*assets)) {
      kernel::Disc disc;
      std::string error;
      if (disc.Open(image, error) && disc.Load("default.xbe", bytes)) return bytes;
    }
  }
  return bytes;
}

class ImageTablesSmokeTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<unsigned char> bytes = PlayerImage();
    if (bytes.empty()) GTEST_SKIP() << "no game image in assets";
    std::string error;
    ASSERT_TRUE(image_.Parse(std::move(bytes), error)) << error;
    MapImage();
    for (const xbe::Section& s : image_.sections) {
      const uint32_t count = std::min(s.raw_size, s.virtual_size);
      if (s.raw_address + uint64_t{count} > image_.bytes.size()) continue;
      guest::WriteBytes(s.virtual_address, image_.bytes.data() + s.raw_address, count);
    }
  }
  static void ExpectKnown(const guest::JumpTable& table, uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i) {
      EXPECT_NE(table.Case(i), guest::JumpTable::kUnknown)
          << table.name() << " entry " << i << " = " << std::hex << table.Entry(i);
    }
  }

  xbe::Image image_;
};

TEST_F(ImageTablesSmokeTest, CaseTablesNameTheRoutinesBodies) {
  ExpectKnown(game::lights::kTemplateTypeTable, 4);
  ExpectKnown(game::lights::kUploadTypeTable, 4);
  ExpectKnown(game::lights::kPropertyTable, 14);
  EXPECT_GE(game::lights::kPropertyTable.Cases(), 11) << "eleven bodies, then the routine's end";
  for (uint32_t i = 0; i < 24; ++i) {
    const auto& t = game::materials::kPropertyTable;
    const uint32_t e = t.Entry(i);
    EXPECT_TRUE(t.Case(i) != guest::JumpTable::kUnknown ||
                (e > game::materials::kPropertyLastBody && e < t.address()))
        << "property " << i + 1 << " = " << std::hex << e;
  }
  ExpectKnown(game::materials::kStageNumberTable, 8);
  ExpectKnown(game::materials::kConstantBaseTable, 8);
  ExpectKnown(game::materials::kColourScanTable, 9);
  ExpectKnown(game::materials::kAlphaScanTable, 6);
  for (uint32_t s = 8; s <= 136; ++s) {
    const uint32_t entry = guest::ByteTableEntry(game::materials::kColourSelectorBytes, s);
    EXPECT_NE(game::materials::kColourOperandTable.Case(entry), guest::JumpTable::kUnknown) << s;
  }
  for (uint32_t s = 4; s <= 69; ++s) {
    const uint32_t entry = guest::ByteTableEntry(game::materials::kAlphaSelectorBytes, s);
    EXPECT_NE(game::materials::kAlphaOperandTable.Case(entry), guest::JumpTable::kUnknown) << s;
  }
}

TEST_F(ImageTablesSmokeTest, TheStageMappingMapsNToN) {
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(CallCdecl(sub_00024DB0, {n}), n);
    EXPECT_EQ(CallCdecl(sub_00023F80, {}, {.eax = n}), 64 + 3 * n);
  }
}

}  // namespace
