// The object scripts' and the scene families' tables in the player's game
// image (skipped without one): every state, kind and sub-op entry names one
// of the bodies its routine knows, and each family stands in its family
// table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/script_builder.h"

namespace {

// Checks dispatch tables in the image against sets of known body addresses. The check runs one
// way: an entry leading to an unlisted address fails, but a listed body that no entry reaches goes
// unnoticed.
class ObjectImageTables : public harness::GameImageTest {
 protected:
  // Entries 0..count-1 of the jump table (through the byte table when given).
  static void ExpectBodies(uint32_t table, uint32_t bytes, uint32_t count,
                           const std::set<uint32_t>& bodies) {
    for (uint32_t i = 0; i < count; ++i) {
      // With a byte table, value i first selects a byte, and that byte is the index into the jump
      // table; without one, i is the index itself.
      const uint32_t index = bytes ? guest::Read8(bytes + i) : i;
      const uint32_t entry = guest::Read32(table + 4 * index);
      // std::hex stays in force, so the index in the message is hexadecimal too.
      EXPECT_TRUE(bodies.count(entry)) << std::hex << table << " [" << i << "] = " << entry;
    }
  }
  // Tells only that the family stands somewhere among the 256 entries, not under which op.
  static bool Named(uint32_t table, uint32_t family) {
    for (uint32_t op = 0; op < 256; ++op) {
      if (guest::Read32(table + 4 * op) == family) return true;
    }
    return false;
  }
};

TEST_F(ObjectImageTables, RunnerStatesAnimatorKindsAndGroupCommands) {
  // The byte table begins 0x14 bytes after the jump table, which leaves room for five 4-byte
  // entries, one for each body listed; 242 values share them.
  ExpectBodies(0x94E80, 0x94E94, 242, {0x94D86, 0x94D8D, 0x94E2B, 0x94E39, 0x94E78});
  ExpectBodies(
      0x94C94, 0, 10,
      {0x94994, 0x949A8, 0x949BE, 0x949E1, 0x94953, 0x94A00, 0x94B40, 0x94A77, 0x94AD6, 0x94B9F});
  ExpectBodies(0x9D7AC, 0, 5, {0x9D602, 0x9D697, 0x9D6DD, 0x9D71C, 0x9D746});
  // The group commands are looked up in a different family table from the one used in the next
  // test.
  EXPECT_TRUE(Named(0x9606E8, 0x9D5E0));
}

TEST_F(ObjectImageTables, ScriptFamiliesOfObjectsAndTheScene) {
  struct Family {
    uint32_t address;
    std::set<uint32_t> bodies;
  } families[] = {
      {0xCF1B0, {0xCF454, 0xCF464, 0xCF63D, 0xCF64D, 0xCF65D, 0xCF7BE, 0xCF7FA, 0xCF77C, 0xCF992,
                 0xCF6AB, 0xCF4BB, 0xCF57D, 0xCF474, 0xCF83D, 0xCF8B4, 0xCF923, 0xCF9D1, 0xCF1D1,
                 0xCF217, 0xCF255, 0xCF2A4, 0xCF70E, 0xCFA4B, 0xCF30C, 0xCFA8D}},
      {0xCFB20, {0xCFB3F, 0xCFBA6, 0xCFBEA, 0xCFC2D, 0xCFC40}},
      {0xCE4D0, {0xCE4FF, 0xCE52F, 0xCE55F, 0xCE5A3, 0xCE5DF, 0xCECF2, 0xCE61A, 0xCE684,
                 0xCE6F1, 0xCE7F1, 0xCE854, 0xCE89B, 0xCE8E2, 0xCE92D, 0xCE9A0, 0xCEA6E,
                 0xCEAB7, 0xCEB09, 0xCEB55, 0xCEBA8, 0xCEBE9, 0xCEC32, 0xCEC77, 0xCECC0}},
      {0xCBC50, {0xCBC72, 0xCBCB6, 0xCBCFA, 0xCBD3C, 0xCBD7E, 0xCBDD0, 0xCBDAB, 0xCBE1A, 0xCBDF5,
                 0xCBF87, 0xCBFD7, 0xCBE5B, 0xCBEA3, 0xCBF39, 0xCBEEB, 0xCC072, 0xCC027, 0xCC197,
                 0xCC1D2, 0xCC0BD, 0xCC0F1, 0xCC15E, 0xCC125, 0xCC246, 0xCC20D, 0xCC27F, 0xCC2AC}},
      {0xCB320, {0xCB349, 0xCB3AB, 0xCB3EF, 0xCB43F, 0xCB4AD, 0xCB500, 0xCB550, 0xCB59D,
                 0xCB5D3, 0xCB60C, 0xCB645, 0xCB68A, 0xCB6E8, 0xCB732, 0xCB7B4, 0xCB7F5,
                 0xCB824, 0xCB853, 0xCB88E, 0xCB8C9, 0xCB904, 0xCB779, 0xCB93F, 0xCB971}},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.address);
    EXPECT_TRUE(Named(0x994360, f.address));
    const scriptbuild::FamilyLayout* l = scriptbuild::FindLayout(f.address);
    // An assertion, because the layout is dereferenced on the next line; a missing one ends the
    // whole test, including the families after it.
    ASSERT_NE(l, nullptr);
    // Table addresses and bounds come from the script builder's layout, so this also holds that
    // layout against the image.
    ExpectBodies(l->jump_table, l->byte_table, l->bound, f.bodies);
  }
  EXPECT_TRUE(Named(0x994360, 0xCBA10));
  EXPECT_TRUE(Named(0x994360, 0xCBB20));
  // Nine entries but eight bodies, so at least two entries share one.
  ExpectBodies(0xCEDE0, 0, 9,
               {0xCE732, 0xCE74B, 0xCE764, 0xCE77D, 0xCE79A, 0xCE7B7, 0xCE7D4, 0xCE7E4});
  // The six spawner bodies all stand in the effect table.
  std::set<uint32_t> spawns;
  // Here the check is reversed: the seven entries are collected first, and each of the six bodies
  // must be among them, while an entry with some other address is accepted.
  for (uint32_t i = 0; i < 7; ++i) spawns.insert(guest::Read32(0xCFB04 + 4 * i));
  for (uint32_t b : {0xCF3A6u, 0xCF3C3u, 0xCF3E0u, 0xCF3FDu, 0xCF41Au, 0xCF437u})
    EXPECT_TRUE(spawns.count(b)) << std::hex << b;
}

}  // namespace
