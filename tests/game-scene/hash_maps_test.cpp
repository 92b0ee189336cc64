// The hash map classes over the real class registry and instance allocator.
#include "game/scene/hash_maps.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "game/system/empty_routine.h"
#include "tests/game-memory/engine_arena.h"
#include "tests/harness/stand_ins.h"

namespace {

namespace hm = game::scene::hash_map;
using game::classes::Descriptor;

// Guest address of the recording release function that the last test swaps into the HashMap
// descriptor.
constexpr uint32_t kRecordingEntryRelease = 0x13F100;

// A function-local static, since the fakes are captureless lambdas and cannot hold a reference to
// the fixture. It outlives a single test, so SetUp clears it.
std::vector<uint32_t>& ReleasedEntries() {
  static std::vector<uint32_t> s_entries;
  return s_entries;
}

// The tests build maps by hand and run the guest's hash, compare, lookup and release routines on
// them. Insert follows the slots of the map's class, so one helper serves both integer and string
// keys. Maps, texts and flags come from a simple bump allocator in scratch memory, while bucket
// arrays and entries come from the engine's own allocators, because the release gives those back.
class HashMaps : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    ReleasedEntries().clear();
    RegisterGuest(0x5A940, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0;
      guest::Return(ctx);
    });
    harness::StandIn(0x5A1F0, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
    WriteTable(game::classes::kRootClass, {0x13230});
    // A descriptor stays registered for the process, with the slots an
    // earlier test swapped: both maps are registered afresh each test.
    guest::Fill(hm::kHashMapClass, 0, hm::kDescriptorSize);
    guest::Fill(hm::kStringHashMapClass, 0, hm::kDescriptorSize);
    // The first word of a cleared descriptor is set to the class's registration routine; 0x1ECF0
    // is the one called below.
    WriteTable(hm::kHashMapClass, {0x166C0});
    WriteTable(hm::kStringHashMapClass, {0x1ECF0});
    CallCdecl(sub_0001ECF0);  // registers HashMap first, as its parent
    next_ = Scratch() + 0x90000;
  }

  // Hands out zeroed memory in steps of 16 bytes: a request for 12 advances by 16, one for 17 by
  // 32. Nothing is given back; SetUp moves the start back for the next test.
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    next_ += (bytes + 15) & ~15u;
    guest::Fill(at, 0, bytes);
    return at;
  }
  // Each call writes a new copy, so two equal texts have different addresses. The string lookups
  // rely on this to show that content is compared, not pointers.
  uint32_t Text(const std::string& s) {
    const uint32_t at = Alloc(static_cast<uint32_t>(s.size()) + 1);
    WriteString(at, s.c_str());
    return at;
  }
  // A map whose bucket array comes from MemAlloc, as the release expects.
  uint32_t NewMap(uint32_t klass, uint32_t buckets) {
    const uint32_t map = Alloc(hm::kInstanceSize);
    guest::Write32(map, klass);
    // A map with no buckets still gets an array of one word, so its pointer is valid and a test
    // can plant a value there that must not be followed.
    const uint32_t array = CallCdecl(sub_0001A7F0, {4 * (buckets != 0 ? buckets : 1)});
    // A zero head marks an empty chain, so the array must be cleared before the first insert or
    // lookup.
    guest::Fill(array, 0, 4 * (buckets != 0 ? buckets : 1));
    guest::Write32(map + hm::kBuckets, array);
    guest::Write32(map + hm::kBucketCount, buckets);
    return map;
  }
  // Pushes an entry at the head of the key's chain through the map's slots.
  uint32_t Insert(uint32_t map, uint32_t key, uint32_t value) {
    const Descriptor d{guest::Read32(map)};
    // Entries come from the instance allocator, since the release test expects them to return to
    // its size class.
    const uint32_t entry = CallCdecl(sub_000130E0, {hm::kEntrySize});
    // The store slot fills in key and value, then the hash slot names the bucket. An equal key
    // already in the chain is not looked for; a second one would simply sit in front of it.
    guest::CallAddress(ctx(), d.slot(hm::kStore), {map, entry, key, value});
    const uint32_t bucket = guest::CallAddress(ctx(), d.slot(hm::kHash), {map, key});
    const uint32_t head = guest::Read32(map + hm::kBuckets) + 4 * bucket;
    // The old head has to be saved in the new entry before the head is overwritten, or the rest of
    // the chain is lost. Inserting 8 and then 1 into seven buckets leaves bucket 1 as 1, 8.
    guest::Write32(entry + hm::kEntryNext, guest::Read32(head));
    guest::Write32(head, entry);
    return entry;
  }
  uint32_t Lookup(uint32_t map, uint32_t key, uint32_t* found) {
    const uint32_t flag = Alloc(4);
    // Starts the flag at a value that is neither 0 nor 1, so a lookup that fails to write it
    // cannot pass as a result.
    guest::Write32(flag, 0xAAAAAAAA);
    const uint32_t value = CallCdecl(sub_000165C0, {map, key, flag});
    *found = guest::Read32(flag);
    return value;
  }

  uint32_t next_ = 0;
};

// The string map replaces the hash and compare slots and keeps the parent's addresses for store
// and release. Its entry release is the empty routine at 0x5A1F0.
TEST_F(HashMaps, RegistrationInheritsAllButTheKeySlots) {
  const Descriptor map{hm::kHashMapClass}, strings{hm::kStringHashMapClass};
  EXPECT_TRUE(map.registered());
  EXPECT_EQ(strings.parent(), hm::kHashMapClass);
  EXPECT_EQ(map.instance_size(), 12u);
  EXPECT_EQ(strings.name(), hm::kStringHashMapName);
  EXPECT_EQ(map.slot(hm::kHash), 0x16680u);
  EXPECT_EQ(strings.slot(hm::kHash), 0x1EC70u);
  EXPECT_EQ(strings.slot(hm::kCompare), 0x1ECA0u);
  EXPECT_EQ(strings.slot(hm::kStore), 0x166A0u);
  EXPECT_EQ(strings.slot(game::classes::kRelease), 0x16620u);
  EXPECT_EQ(strings.slot(hm::kEntryRelease), 0x5A1F0u);
}

TEST_F(HashMaps, HashesAreUnsignedModuloTheBucketCount) {
  const uint32_t seven = NewMap(hm::kHashMapClass, 7);
  EXPECT_EQ(CallCdecl(sub_00016680, {seven, 15}), 1u);
  // 4294967295 mod 7 is 3. A signed remainder would treat the key as -1 and give a negative
  // bucket.
  EXPECT_EQ(CallCdecl(sub_00016680, {seven, 0xFFFFFFFF}), 3u);
  const uint32_t strings = NewMap(hm::kStringHashMapClass, 101);
  struct Case {
    const char* text;
    uint32_t bucket;
  };
  // The second byte is ORed in, not added: (65 << 7) | 66 = 8386, mod 101 = 3.
  for (const Case c : {Case{"A", 65}, Case{"AB", 3}, Case{"", 0}, Case{"\xFF", 53}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CallCdecl(sub_0001EC70, {strings, Text(c.text)}), c.bucket);
  }
}

// Only zero means equal, and the sign gives the order. The map argument is 0 in these calls, so
// neither comparison may depend on it.
TEST_F(HashMaps, ComparesIntegersByDifferenceAndStringsByUnsignedBytes) {
  EXPECT_EQ(CallCdecl(sub_00016690, {0, 5, 5}), 0u);
  EXPECT_EQ(CallCdecl(sub_00016690, {0, 3, 5}), static_cast<uint32_t>(-2));
  struct Case {
    const char *a, *b;
    int32_t result;
  };
  // "ab" sorts before "abc" because its terminating zero is less than 'c'. The byte 0x80 is 128
  // and so comes after 'a' at 97; a signed comparison would reverse that pair.
  for (const Case c : {Case{"ab", "ac", -1}, Case{"ab", "aa", 1}, Case{"", "", 0},
                       Case{"abc", "abc", 0}, Case{"ab", "abc", -1}, Case{"\x80", "a", 1}}) {
    SCOPED_TRACE(std::string(c.a) + "/" + c.b);
    EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_0001ECA0, {0, Text(c.a), Text(c.b)})), c.result);
  }
}

// Keys 8, 1 and 15 all fall into bucket 1 of 7. Finding 8 means stepping past 1, and looking for
// 15 means walking the chain to its end.
TEST_F(HashMaps, LookupWalksTheChainAndReportsWhetherItFound) {
  const uint32_t map = NewMap(hm::kHashMapClass, 7);
  Insert(map, 8, 0x800);
  Insert(map, 1, 0x100);  // same bucket, now ahead of 8
  // A stored value of 0 looks the same as the return value of a miss, so only the found flag tells
  // them apart.
  Insert(map, 4, 0);
  uint32_t found = 0;
  EXPECT_EQ(Lookup(map, 8, &found), 0x800u);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(Lookup(map, 15, &found), 0u);  // bucket 1, not present
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(Lookup(map, 4, &found), 0u);  // present with value 0
  EXPECT_EQ(found, 1u);
  // The flag pointer may be null; the value is still returned.
  EXPECT_EQ(CallCdecl(sub_000165C0, {map, 1, 0}), 0x100u);  // no flag to write

  const uint32_t strings = NewMap(hm::kStringHashMapClass, 101);
  Insert(strings, Text("Camera"), 0xCA);
  Insert(strings, Text("Light"), 0x11);
  EXPECT_EQ(Lookup(strings, Text("Light"), &found), 0x11u);  // equal text, other address
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(Lookup(strings, Text("Lights"), &found), 0u);
  EXPECT_EQ(found, 0u);
}

// A bucket count of 0 would make the modulo divide by zero, so both the lookup and the hash slots
// must deal with it first.
TEST_F(HashMaps, AMapWithoutBucketsFindsNothing) {
  for (const uint32_t klass : {hm::kHashMapClass, hm::kStringHashMapClass}) {
    const uint32_t map = NewMap(klass, 0);
    guest::Write32(guest::Read32(map + hm::kBuckets), 0xDEAD);  // never read as an entry
    uint32_t found = 1;
    // The integer map takes the text's address as an ordinary number, so the same key argument
    // works for both classes.
    EXPECT_EQ(Lookup(map, Text("x"), &found), 0u);
    EXPECT_EQ(found, 0u);
    const uint32_t hash = Descriptor{klass}.slot(hm::kHash);
    EXPECT_EQ(guest::CallAddress(ctx(), hash, {map, Text("xy")}), 0u);
  }
}

// The release walks the buckets from 0 upwards and each chain from its head. It passes each entry
// to the class's entry release slot and returns the entries and the bucket array to their
// allocators.
TEST_F(HashMaps, ReleaseHandsEveryEntryBackInBucketOrder) {
  RegisterGuest(kRecordingEntryRelease, [](X86Context& ctx, uint8_t*) {
    // The slot is called with the map and the entry, so the entry is argument 1. Its key is read
    // during the call, while the entry's contents are still there.
    ReleasedEntries().push_back(guest::Read32(guest::Arg(ctx, 1) + hm::kEntryKey));
    guest::Return(ctx);
  });
  // This changes the shared descriptor, not just this map. SetUp clears and registers both classes
  // again, so later tests do not inherit the recorder.
  Descriptor{hm::kHashMapClass}.slot(hm::kEntryRelease) = kRecordingEntryRelease;
  const uint32_t map = NewMap(hm::kHashMapClass, 3);
  // With three buckets, 3 and 6 share bucket 0, 4 goes to bucket 1 and 2 to bucket 2. As 6 was
  // inserted after 3 it is ahead of it, which gives the release order 6, 3, 4, 2.
  for (const uint32_t key : {2u, 3u, 6u, 4u}) Insert(map, key, key);
  const game::classes::SizeClass entries{
      guest::Read32(guest::Read32(game::classes::kSizeClassTable))};
  // Both free amounts are read after the inserts, so the difference is due to the release alone:
  // four entries back in the size class and more room in the arena.
  const uint32_t free_before = entries.free();
  const uint32_t arena_free = CallCdecl(sub_00033D40, {arena_});
  CallCdecl(sub_00016620, {map});
  EXPECT_THAT(ReleasedEntries(), testing::ElementsAre(6u, 3u, 4u, 2u));
  EXPECT_EQ(entries.free(), free_before + 4);
  EXPECT_GT(CallCdecl(sub_00033D40, {arena_}), arena_free);  // the bucket array went back
}

}  // namespace
