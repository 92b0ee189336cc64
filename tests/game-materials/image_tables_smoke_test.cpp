// Against the player's game image, when one is in "assets" (as the folder
// form's default.xbe or a disc image): every entry of the light and material
// routines' case tables names a body the routines know, and the stage
// mapping maps n to n. Skipped without an image.

#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

class ImageTablesSmokeTest : public harness::GameImageTest {
 protected:
  static void ExpectKnown(const guest::JumpTable& table, uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i) {
      EXPECT_NE(table.Case(i), guest::JumpTable::kUnknown)
          << table.name() << " entry " << i << " = " << std::hex << table.Entry(i);
    }
  }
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
