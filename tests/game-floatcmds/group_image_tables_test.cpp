// The tables of the group-model families in the player's executable (skipped
// when no game image is present): every entry names one of its family's
// case bodies, and the node family's and the render states' byte tables
// fold onto their jump tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

using GroupImageTables = harness::GameImageTest;

// The bodies form a set, so the check says nothing about order and lets entries share a body:
// "node indexes" has five entries but three bodies.
struct Table {
  const char* name;
  uint32_t address, entries;
  std::set<uint32_t> bodies;
};

// An entry outside its set means the table's address, its length or the list of bodies doesn't
// match the image.
TEST_F(GroupImageTables, EveryEntryNamesABodyOfItsFamily) {
  const Table tables[] = {
      {"poses", 0x96BC0, 20, {0x95994, 0x95A06, 0x95AE7, 0x95B59, 0x95BB4, 0x95D49, 0x95F2D,
                              0x95F8D, 0x95FC8, 0x96003, 0x9608D, 0x960D7, 0x96172, 0x961DC,
                              0x96268, 0x96336, 0x96549, 0x969F9, 0x96A98, 0x96B45}},
      {"render classes (every item)", 0x96C80, 5, {0x96853, 0x968AB, 0x96962, 0x96983, 0x969A0}},
      {"render class 1 (every item)", 0x96CB4, 4, {0x96866, 0x96875, 0x96887, 0x96899}},
      {"render class 2 (every item)",
       0x96CC4,
       11,
       {0x968BE, 0x968CC, 0x968DE, 0x968F0, 0x96902, 0x96914, 0x96926, 0x96935, 0x96944, 0x96953}},
      {"render classes (one item)", 0x96C10, 5, {0x96642, 0x9669A, 0x9674E, 0x9676B, 0x96788}},
      {"render class 1 (one item)", 0x96C44, 4, {0x96655, 0x96664, 0x96676, 0x96688}},
      {"render class 2 (one item)",
       0x96C54,
       11,
       {0x966AD, 0x966B8, 0x966CA, 0x966DC, 0x966EE, 0x96700, 0x96712, 0x96721, 0x96730, 0x9673F}},
      {"nodes", 0x9A04C, 27, {0x96D1A, 0x96DC1, 0x96E30, 0x96EBA, 0x96F66, 0x96FFF, 0x97088,
                              0x97206, 0x97321, 0x9749A, 0x97622, 0x9771B, 0x97AC1, 0x97B5A,
                              0x97D02, 0x97E16, 0x97E86, 0x97F6D, 0x98981, 0x9943D, 0x99878,
                              0x9991C, 0x99985, 0x99BA2, 0x99C75, 0x99CCE, 0x99E90}},
      {"node indexes", 0x9A33C, 5, {0x9A113, 0x9A213, 0x9A2BB}},
      {"value animators", 0x9C8F8, 27, {0x9A37D, 0x9A448, 0x9A71B, 0x9AB93, 0x9AD0D, 0x9AE8F,
                                        0x9B1F6, 0x9B598, 0x9B61E, 0x9B69E, 0x9B71B, 0x9B799,
                                        0x9B8EF, 0x9B965, 0x9B9AB, 0x9BBD4, 0x9BE03, 0x9C032,
                                        0x9C212, 0x9C464, 0x9C692, 0x9C855}},
  };
  for (const Table& t : tables) {
    // The expectation doesn't stop the loop, so one run reports each wrong entry with its table,
    // index and value.
    for (uint32_t i = 0; i < t.entries; ++i) {
      const uint32_t entry = guest::Read32(t.address + 4 * i);
      EXPECT_TRUE(t.bodies.count(entry)) << t.name << " entry " << i << ": " << std::hex << entry;
    }
  }
}

// A byte from these tables is used as an index into a jump table, so it has to be below that
// table's entry count.
TEST_F(GroupImageTables, ByteTablesFoldOntoTheirJumpTables) {
  // The 27 jump entries from 0x9A04C take 108 bytes and end at 0x9A0B8, exactly where this byte
  // table starts.
  for (uint32_t sub_op = 0; sub_op < 44; ++sub_op)
    EXPECT_LT(guest::Read8(0x9A0B8 + sub_op), 27u) << "node sub-op " << sub_op;
  // These bases lie four bytes before the first byte in use, because selectors start at 4. The
  // five entries at 0x96C80 end at 0x96C94, which is 0x96C90 + 4, and those at 0x96C10 end at
  // 0x96C24.
  for (uint32_t table : {0x96C90u, 0x96C20u}) {
    // Selector 32 is the last one: its byte is at 0x96CB0, just before the class 1 table at
    // 0x96CB4.
    for (uint32_t s = 4; s <= 32; ++s)
      EXPECT_LT(guest::Read8(table + s), 5u) << std::hex << table << " selector " << std::dec << s;
  }
}

}  // namespace
