// The loaded-file cache: room, groups, compaction and banks used in place.
#include <gtest/gtest.h>

#include "game/heap/game_heap.h"
#include "tests/game-files/files_fixture.h"

namespace {

using namespace game::files;
using namespace game::files::cache;
using files_fixture::Bytes;
using fixtures::Pattern;

// Checks the loaded-file cache through its record fields and its lookup routines. Files are copied
// from guest memory into one area at a cursor that moves up in steps of 32 bytes, and a record
// keeps each one's name, offset, length and flags. Releasing drops records by flag but leaves the
// cursor alone; compaction is the separate step that closes the gaps. The last tests cache a bank
// and look up its members by name, directly and through the file services.
class CacheTest : public files_fixture::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("menu.bnk",
              fixtures::WriteBank({{"title.tex", Pattern(300, 1), {}},
                                   fixtures::PackedMember("/font.dat", Pattern(90, 2))}))
        .File("data/k100.bin", Pattern(100, 3));
    Mount(game);
  }

  uint32_t Add(const std::string& name, uint32_t data, uint32_t size, uint32_t flags = 0) {
    return CallCdecl(sub_00078910, {Text(name), data, size, flags});
  }
  uint32_t AddPattern(const std::string& name, uint32_t size, uint8_t seed, uint32_t flags = 0) {
    // Data hands out the same block each time and zeroes it, so the source of an earlier file is
    // gone by the next call. A cached file stays readable only because the cache holds its own
    // copy.
    const uint32_t data = Data();
    const Bytes bytes = Pattern(size, seed);
    guest::WriteBytes(data, bytes.data(), size);
    return Add(name, data, size, flags);
  }
  uint32_t Records() { return guest::Read16(kCount); }
  uint32_t Cursor() { return guest::Read32(kCursor); }
  // The record's offset counts from kArea, and its length is the rounded one: 128 for a file of
  // 100 bytes.
  Bytes AreaBytes(uint32_t record) {
    return Read(kArea + guest::Read32(record + kOffset), guest::Read32(record + kLength));
  }
};

TEST_F(CacheTest, HoldsOneRecordFewerThanItsCapacity) {
  // Mount sets the cache up with 200 records, so 199 files fit and the next is refused with 0.
  for (int i = 0; i < 199; ++i) ASSERT_NE(AddPattern("f" + std::to_string(i), 32, 1), 0u) << i;
  EXPECT_EQ(AddPattern("f199", 32, 1), 0u);
  EXPECT_EQ(Records(), 199u);
}

TEST_F(CacheTest, AFileMustLeaveTheAreaUnfilled) {
  const uint32_t big = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 0x800000});
  ASSERT_NE(big, 0u);
  // 8388577 rounds up to 8388608 (0x800000), which would fill the area exactly, and is refused.
  // 8388576 is already a multiple of 32 and fits, after which even one byte, rounded to 32, is too
  // much.
  EXPECT_EQ(Add("big", big, 8388577), 0u);
  EXPECT_EQ(Records(), 0u);
  EXPECT_NE(Add("big", big, 8388576), 0u);
  EXPECT_EQ(Cursor(), 8388576u);
  EXPECT_EQ(guest::Read32(kHighest), 8388576u);
  EXPECT_EQ(AddPattern("one more", 1, 1), 0u);
}

TEST_F(CacheTest, AddingACachedNameCopiesNothing) {
  const uint32_t first = AddPattern("data/k100.bin", 100, 3, 4);
  EXPECT_EQ(guest::Read32(first + kLength), 128u);
  // The second add brings other bytes and other flags, yet returns the first record with its flags
  // 4 and its data from seed 3.
  EXPECT_EQ(AddPattern("data/k100.bin", 100, 9, 8), first);
  EXPECT_EQ(Cursor(), 128u);
  EXPECT_EQ(guest::Read32(first + kFlags), 4u);
  const uint32_t dest = Data();
  EXPECT_EQ(CallCdecl(sub_00078530, {Text("data/k100.bin"), dest}), 128u);
  EXPECT_EQ(Read(dest, 100), Pattern(100, 3));
  // Names are kept by their last fifteen characters.
  const uint32_t deep = AddPattern("folder/data/k100.bin", 32, 3);
  EXPECT_EQ(ReadName(deep + kName), "r/data/k100.bin");
  EXPECT_EQ(CallCdecl(sub_00078360, {Text("outer/data/k100.bin")}), deep);
}

TEST_F(CacheTest, ReleasesGroupsButKeepsTheKeptOnes) {
  const struct {
    // Group 0 selects all records, any other group those sharing a bit with it; a shared bit with
    // keep then spares a record. For group 5 and keep 8, flags 1, 4 and 12 are selected, 12 is
    // spared for its bit 8, and two records go.
    uint32_t group, keep;
    std::vector<int> left;  // records of flags 0, 1, 4, 8, 12 that stay
  } cases[] = {{0, 4, {2, 4}}, {8, 0, {0, 1, 2}}, {0, 0, {}}, {5, 8, {0, 3, 4}}};
  const uint32_t flags[] = {0, 1, 4, 8, 12};
  for (const auto& c : cases) {
    // Sets the cache up afresh, so each case begins with no records and the cursor at 0.
    CallCdecl(sub_000787B0, {200});
    for (int i = 0; i < 5; ++i) AddPattern("r" + std::to_string(i), 32, 1, flags[i]);
    EXPECT_EQ(CallCdecl(sub_000788A0, {c.group, c.keep}), 5 - c.left.size());
    std::vector<int> left;
    // Here 0 is the answer for a name that is cached.
    for (int i = 0; i < 5; ++i)
      if (CallCdecl(sub_000784F0, {Text("r" + std::to_string(i))}) == 0) left.push_back(i);
    EXPECT_EQ(left, c.left) << c.group << " " << c.keep;
    EXPECT_EQ(Cursor(), 160u);  // released data stays until compaction
  }
}

TEST_F(CacheTest, CompactionMovesDataDownInOffsetOrder) {
  AddPattern("a", 64, 1);
  const uint32_t b = AddPattern("b", 32, 2, 8);
  const uint32_t c = AddPattern("c", 32, 3);
  ASSERT_EQ(guest::Read32(b + kOffset), 64u);
  ASSERT_EQ(CallCdecl(sub_000788A0, {8, 0}), 1u);
  CallCdecl(sub_00078680);
  // The files lay at 0, 64 and 96. With b gone, c moves from 96 to 64 and the cursor drops from
  // 128 to 96.
  EXPECT_EQ(guest::Read32(c + kOffset), 64u);
  EXPECT_EQ(AreaBytes(c), Pattern(32, 3));
  EXPECT_EQ(Cursor(), 96u);
  EXPECT_EQ(guest::Read32(c + kFlags) & kMoved, 0u);
  const uint32_t dest = Data();
  EXPECT_EQ(CallCdecl(sub_00078530, {Text("a"), dest}), 64u);
  EXPECT_EQ(Read(dest, 64), Pattern(64, 1));
}

TEST_F(CacheTest, ACachedBankServesItsMembersInPlace) {
  const uint32_t record = CallCdecl(sub_000789C0, {Text("menu.bnk"), 2});
  ASSERT_NE(record, 0u);
  EXPECT_EQ(CallCdecl(sub_00078510, {Text("font.dat")}), 90u);
  // The bank's own record now answers with the member it found last.
  EXPECT_EQ(CallCdecl(sub_00078510, {Text("menu.bnk")}), 0u + guest::Read32(record + kFound));
  const uint32_t dest = Data();
  EXPECT_EQ(CallCdecl(sub_00078530, {Text("font.dat"), dest}), 90u);
  EXPECT_EQ(Read(dest, 90), Pattern(90, 2));
  // Through the services: the cache is asked before the disc.
  EXPECT_EQ(CallCdecl(sub_00077520, {Text("title.tex")}), 300u);
  guest::Fill(dest, 0xEE, 64);
  // From offset 80 a member of 90 bytes has 10 left, so the 32 asked for are cut to 10 and the
  // eleventh byte keeps its 0xEE.
  EXPECT_EQ(CallCdecl(sub_000778B0, {Text("font.dat"), dest, 80, 32}), 10u);
  EXPECT_EQ(Read(dest, 11), [] {
    Bytes b = Pattern(90, 2);
    b.erase(b.begin(), b.begin() + 80);
    b.push_back(0xEE);
    return b;
  }());
  EXPECT_EQ(EngineBlocks(), 0u);
}

using CacheDeathTest = CacheTest;

// A cached bank is searched for a member only when its table lies in its
// bytes; one that does not is damaged, and the game ends naming it.
TEST_F(CacheDeathTest, ADamagedCachedBankEndsTheGameNamingIt) {
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  Bytes bank = fixtures::WriteBank({{"inner.dat", Pattern(40, 1), {}}});
  bank[4] = 0x40;  // 64 entries: the table runs past the file
  const uint32_t data = Data();
  guest::WriteBytes(data, bank.data(), bank.size());
  // Adding does not look into the bank; the table is checked when a member is searched for.
  ASSERT_NE(Add("broken.bnk", data, static_cast<uint32_t>(bank.size())), 0u);
  EXPECT_EXIT(CallCdecl(sub_00078510, {Text("inner.dat")}), testing::ExitedWithCode(1),
              "its file \"broken.bnk\" is damaged \\(the bank table runs past its bytes\\)");
}

}  // namespace
