// The game image's own script tables, checked against the player's game when
// it is in "assets" as a folder (skipped otherwise): every sub-op entry of the
// families names one of the family's bodies, every special code one of the
// operand forms, and the family table names each family.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/script_builder.h"

namespace {

using namespace scriptbuild;

using ScriptImageTables = harness::GameImageTest;

// Walks dispatch tables in guest memory and checks each entry against a list of known code
// addresses. For the families listed here, FindLayout supplies the table addresses and the sub-op
// bound, and each sub-op below that bound is followed to its jump-table entry. The second test
// does the same for the sixteen special operand codes, then collects the whole opcode table to see
// that the families occur in it.
struct Bodies {
  uint32_t family;
  std::set<uint32_t> bodies;
};

TEST_F(ScriptImageTables, EverySubOpNamesABodyOfItsFamily) {
  const Bodies families[] = {
      {kThreadFamily,
       {0xC5387, 0xC5394, 0xC53AF, 0xC53FE, 0xC5461, 0xC54B9, 0xC54D9, 0xC54F9, 0xC551E}},
      {kProgramFamily,
       {0xC5622, 0xC568B, 0xC56F7, 0xC5745, 0xC5590, 0xC55D9, 0xC57ED, 0xC581D, 0xC584D, 0xC586B,
        0xC5793, 0xC5886, 0xC58CE, 0xC5907, 0xC57C0, 0xC58BF}},
      {kFlowFamily,
       {0xC7C59, 0xC7C8A, 0xC7CCB, 0xC7D62, 0xC7E0A, 0xC7E2D, 0xC7E61, 0xC7E83, 0xC7EBD,
        0xC7ED4, 0xC7EE1, 0xC7EEE, 0xC7EFB, 0xC7F08, 0xC7F15, 0xC7F40, 0xC7F54, 0xC7F6A,
        0xC7F7B, 0xC7F8C, 0xC7F9D, 0xC7FAE, 0xC7FBF, 0xC7FD3, 0xC7FE7, 0xC8006, 0xC8025,
        0xC8044, 0xC8063, 0xC8082, 0xC80A1, 0xC80D7, 0xC80FE, 0xC8145, 0xC819B}},
      {kMoveFamily, {0xC829E, 0xC82CA, 0xC82F6, 0xC832A, 0xC8358}},
      {kWordFamily,
       {0xC83D9, 0xC8427, 0xC846E, 0xC84AD, 0xC84EE, 0xC8539, 0xC8584, 0xC85C7, 0xC8603, 0xC8649,
        0xC868F, 0xC86CD, 0xC870B, 0xC875A, 0xC8933, 0xC8793, 0xC87D5, 0xC881B, 0xC8861, 0xC88A7,
        0xC88ED, 0xC8979, 0xC89CC, 0xC8A1F, 0xC8A72, 0xC8AC5, 0xC8B18, 0xC8B6B, 0xC8C1D}},
  };
  for (const Bodies& f : families) {
    const FamilyLayout* l = FindLayout(f.family);
    ASSERT_NE(l, nullptr);
    for (uint32_t sub_op = 0; sub_op < l->bound; ++sub_op) {
      // With a byte table, the sub-op first maps to a smaller index and several sub-ops can share
      // one entry. Without one, the sub-op is the index itself: sub-op 3 reads jump_table + 12.
      const uint32_t index = l->byte_table ? guest::Read8(l->byte_table + sub_op) : sub_op;
      const uint32_t entry = guest::Read32(l->jump_table + 4 * index);
      EXPECT_TRUE(f.bodies.count(entry))
          << std::hex << f.family << " sub-op " << sub_op << ": " << entry;
    }
  }
}

TEST_F(ScriptImageTables, SpecialCodesAndTheFamilyTable) {
  const std::set<uint32_t> forms = {0xDBBD7, 0xDBBE6, 0xDBBF5, 0xDBC04, 0xDBC13, 0xDBC22,
                                    0xDBC31, 0xDBC40, 0xDBC4F, 0xDBC64, 0xDBC75};
  // Special codes start at 48, so code 53 is entry 5, at 0xDBC7C + 20. Eleven forms serve sixteen
  // codes, so repeats are expected.
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_TRUE(forms.count(guest::Read32(0xDBC7C + 4 * i))) << "code " << 48 + i;
  std::set<uint32_t> named;
  // An opcode is one byte, hence 256 entries. The set drops their positions: a family passes
  // wherever in the table it stands.
  for (uint32_t op = 0; op < 256; ++op) named.insert(guest::Read32(0x994360 + 4 * op));
  for (uint32_t family :
       {kThreadFamily, kProgramFamily, kFlowFamily, kMoveFamily, kWordFamily, kDebugLevelFamily})
    EXPECT_TRUE(named.count(family)) << std::hex << family;
}

}  // namespace
