// IdHashTable over a pool in the engine's arena.
#include <gmock/gmock.h>

#include "game/engine/engine_start.h"
#include "tests/game-memory/engine_arena.h"

namespace {

using namespace game::id_hash;

// Checks a hash table that maps 32-bit keys to 32-bit values and draws its nodes from a pool. Each
// test starts on a cleared default table, which a table argument of 0 selects; a nonzero argument
// is the address of another bucket array. A lookup returns the value and reports through a flag
// word in scratch memory whether the key was present.
class IdHash : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    CallCdecl(sub_00016730);
    CallCdecl(sub_00016750);
    found_ = Scratch() + 0x80000;
  }
  uint32_t Lookup(uint32_t key, uint32_t table = 0) {
    // The junk value proves that the lookup writes the flag itself, also when the key is absent.
    guest::Write32(found_, 0xAAAA);
    return CallCdecl(sub_00016770, {table, key, found_});
  }
  uint32_t Found() const { return guest::Read32(found_); }
  uint32_t Insert(uint32_t key, uint32_t value, uint32_t table = 0) {
    return CallCdecl(sub_000167D0, {table, key, value});
  }
  uint32_t found_ = 0;
};

TEST_F(IdHash, AbsentKeysAndStoredZerosAreTold) {
  EXPECT_EQ(Lookup(77), 0u);
  EXPECT_EQ(Found(), 0u);
  Insert(77, 0);
  // The result is 0 before and after the insert, so only the flag tells a stored zero from an
  // absent key.
  EXPECT_EQ(Lookup(77), 0u);
  EXPECT_EQ(Found(), 1u);
  Insert(78, 5);
  EXPECT_EQ(CallCdecl(sub_00016770, {0, 78, 0}), 5u);  // the flag is optional
}

TEST_F(IdHash, KeysSharingABucketStaySeparate) {
  const uint32_t five = Insert(5, 50);
  // 106 = 101 + 5, so this key falls into bucket 5 as well.
  const uint32_t other = Insert(106, 1060);
  EXPECT_EQ(guest::Read32(kDefaultTable + 4 * 5), other);  // newest at the head
  EXPECT_EQ(guest::Read32(other), five);
  EXPECT_EQ(Insert(5, 51), five);  // an existing key keeps its node
  EXPECT_EQ(Lookup(5), 51u);
  CallCdecl(sub_00016840, {0, 5});
  EXPECT_EQ(Lookup(5), 0u);
  EXPECT_EQ(Found(), 0u);
  EXPECT_EQ(Lookup(106), 1060u);
  EXPECT_EQ(game::pools::Pool{kNodePool}.free_head(), five);
  CallCdecl(sub_00016840, {0, 5});  // absent: nothing happens
  EXPECT_EQ(Lookup(106), 1060u);
}

TEST_F(IdHash, KeysAreUnsignedInTheirBuckets) {
  struct Case {
    uint32_t key, bucket;
  };
  // Buckets are the unsigned key modulo 101: 0xFFFFFFFF leaves 67, whereas a signed -1 would leave
  // -1 and point before the table.
  for (const Case& c : {Case{0xFFFFFFFF, 67}, Case{0x7FFFFFFF, 33}, Case{0, 0}, Case{202, 0}}) {
    const uint32_t node = Insert(c.key, 1);
    EXPECT_EQ(guest::Read32(kDefaultTable + 4 * c.bucket), node) << c.key;
  }
}

TEST_F(IdHash, ATableOfItsOwnIsApartFromTheDefault) {
  const uint32_t table = Scratch() + 0x81000;
  guest::Fill(table, 0, 4 * kBuckets);
  Insert(9, 90, table);
  EXPECT_EQ(Lookup(9), 0u);
  EXPECT_EQ(Lookup(9, table), 90u);
}

TEST_F(IdHash, WithoutANodeLeftNothingIsInserted) {
  game::pools::Pool pool{kNodePool};
  pool.flags() = game::pools::kLimitInUse;
  pool.maximum() = 1;
  EXPECT_NE(Insert(1, 10), 0u);
  EXPECT_EQ(Insert(2, 20), 0u);
  EXPECT_EQ(Lookup(2), 0u);
  EXPECT_EQ(Found(), 0u);
  // Key 2 belongs to bucket 2, at byte offset 8, and the failed insert must leave that head empty.
  EXPECT_EQ(guest::Read32(kDefaultTable + 8), 0u);
  EXPECT_NE(Insert(1, 11), 0u);  // a present key needs no node
  EXPECT_EQ(Lookup(1), 11u);
}

TEST_F(IdHash, ClearEmptiesTheDefaultTableButKeepsTheNodesOut) {
  Insert(3, 30);
  const uint32_t in_use = game::pools::Pool{kNodePool}.in_use();
  CallCdecl(sub_00016750);
  EXPECT_EQ(Lookup(3), 0u);
  EXPECT_EQ(game::pools::Pool{kNodePool}.in_use(), in_use);
  EXPECT_EQ(CallCdecl(sub_00016720), kNodePool);
}

}  // namespace
