// Save storage: locating, creating, reading, writing, deleting and space
// queries, over the real system-library stand-ins and kernel files.
#include "tests/game-save-storage/save_storage_fixture.h"

namespace {

using namespace testing_save;
using files_test::ReadHost;
using files_test::WriteHost;

// With no save on the disk, Reset still succeeds and sets the cluster size, while Locate and Open
// report the save as missing. The failed Open has nevertheless put its first argument, 1, into the
// record.
TEST_F(SaveStorageTest, WithoutASaveGameNothingIsFound) {
  EXPECT_EQ(Reset(), 0);
  EXPECT_EQ(Folder(), "");
  EXPECT_EQ(guest::Read32(ss::kClusterSize), kCluster);
  EXPECT_EQ(guest::Read32(ss::kUnitHandles), 0xFFFFFFFFu);
  EXPECT_EQ(Locate(), ss::kMissing);
  EXPECT_EQ(Open(), ss::kMissing);
  EXPECT_EQ(guest::Read32(Record() + ss::record::kUnit), 1u);
}

TEST_F(SaveStorageTest, AFolderWithoutTheSaveFileIsUnusable) {
  fs::create_directories(SaveFolder());
  // Cleared first, so that the 1 expected below can only come from Locate.
  guest::Write32(ss::kMissingFlag, 0);
  EXPECT_EQ(Locate(), ss::kUnusable);
  EXPECT_EQ(Folder(), "U:\\" + SaveFolder().filename().string() + "\\");
  EXPECT_EQ(guest::Read32(ss::kMissingFlag), 1u);
}

// One full cluster goes through create, write and close, is compared on the host, and is then
// opened and read through the game's calls. Create must leave the same handle in the unit table
// and in the record.
TEST_F(SaveStorageTest, ASaveIsWrittenAndReadBack) {
  const std::string bytes = Pattern(kCluster, 'a');
  ASSERT_EQ(Reset(), 0);
  ASSERT_EQ(Create(), 0);
  EXPECT_EQ(Callbacks(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}}));
  EXPECT_EQ(guest::Read32(ss::kUnitHandles), guest::Read32(Record() + ss::record::kHandle));
  EXPECT_EQ(kernel::ReadCString(ss::kSaveRecords, 108), kFileName);
  // The write takes its bytes from the buffer offset.
  EXPECT_EQ(Write(bytes, 64), 0);
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(guest::Read32(Record() + ss::record::kHandle), 0u);
  // Close zeroed the handle in the record, and closing such a record again still answers 0.
  EXPECT_EQ(Close(), 0);
  EXPECT_TRUE(ReadHost(SaveFile()) == bytes);
  // Once the new save is closed, no earlier copy may remain in the keeper folder.
  EXPECT_FALSE(fs::exists(Keeper() / "previous"));

  // Emptied here so that the check after the reads sees only their callbacks; Open is given no
  // callback.
  Callbacks().clear();
  ASSERT_EQ(Reset(), 0);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(guest::Read32(Record() + ss::record::kFileSize), kCluster);
  EXPECT_EQ(Read(100, 200), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(guest::Host(Data())), 100), bytes.substr(200, 100));
  // Past the end, also where count + offset wraps in 32 bits: no callback.
  EXPECT_EQ(Read(kCluster, 1), ss::kUnusable);
  // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which would pass a plain comparison with the file size
  // of 16384.
  EXPECT_EQ(Read(0xFFFFFFFF, 2), ss::kUnusable);
  // Only the 100-byte read is reported. Its 1 is the value Open stored in the record.
  EXPECT_EQ(Callbacks(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}}));
  EXPECT_EQ(Close(), 0);
}

// A file of 16385 bytes still opens, but every read tried on it fails without a callback, even one
// of 0 bytes at offset 0, so the size of the file decides and not the range asked for.
TEST_F(SaveStorageTest, AFileOneByteOverTheClusterReadsAsUnusable) {
  WriteHost(SaveFile(), Pattern(kCluster + 1, 'b'));
  ASSERT_EQ(Reset(), 0);
  ASSERT_EQ(Open(), 0);
  for (auto [count, offset] : {std::pair{16u, 0u}, {kCluster, 0u}, {0u, 0u}})
    EXPECT_EQ(Read(count, offset), ss::kUnusable);
  EXPECT_TRUE(Callbacks().empty());
}

TEST_F(SaveStorageTest, DeletingByTheSaveFilesNameRemovesTheSaveGameAndOtherwiseFileAndFolder) {
  struct Case {
    std::string name;
    std::vector<std::pair<uint32_t, int32_t>> callbacks;
  };
  // Deleting by the save file's own name removes the whole save game and makes no callback.
  // Another name removes that file and then the folder, and reports {5, 0}.
  for (const Case& c : {Case{kFileName, {}}, Case{"other.bin", {{5, 0}}}}) {
    SCOPED_TRACE(c.name);
    WriteHost(SaveFile(), "save");
    WriteHost(SaveFolder() / "other.bin", "other");
    // For the other name the save file is taken away first, leaving other.bin alone in the folder,
    // so that the folder is empty once that file is deleted.
    if (c.name != kFileName) fs::remove(SaveFile());
    ASSERT_EQ(Reset(), 0);
    Callbacks().clear();
    EXPECT_EQ(Delete(c.name), 0);
    EXPECT_FALSE(fs::exists(SaveFolder()));
    EXPECT_EQ(Callbacks(), c.callbacks);
  }
  // No save game to delete, or a folder that will not go: -128.
  EXPECT_EQ(Delete(kFileName), ss::kSystemFailed);
  // The file asked for does not exist and stays.bin keeps the folder from being removed, so the
  // delete fails.
  WriteHost(SaveFolder() / "stays.bin", "x");
  ASSERT_EQ(Reset(), 0);
  EXPECT_EQ(Delete("other.bin"), ss::kSystemFailed);
}

// A static counter, since the fake create routine is a lambda without captures. It keeps its value
// between tests and has to be zeroed before use.
int& CreateCalls() {
  static int s_calls = 0;
  return s_calls;
}

TEST_F(SaveStorageTest, ACreateAnsweredCannotMakeClearsTheRootsFoldersAndTriesOnceMore) {
  CreateCalls() = 0;
  WriteHost(Root() / "keep.txt", "root file");
  WriteHost(Root() / "A" / "x.bin", "x");
  WriteHost(Root() / "B" / "C" / "y.bin", "y");
  fs::create_directories(Root() / "Empty");
  // The first call answers 82, the system's "cannot make" error, and returns with 24 for its six
  // 32-bit arguments. Later calls go to the real routine, which does its own return.
  RegisterGuest(ss::system::kCreateSave, [](X86Context& ctx, uint8_t*) {
    if (CreateCalls()++ == 0) {
      ctx.eax = 82;
      guest::Return(ctx, 24);
    } else {
      sub_000DE4B2(ctx, nullptr);
    }
  });
  ASSERT_EQ(Reset(), 0);
  EXPECT_EQ(Create(), 0);
  // One refused call and one retry. The retry succeeds because the fake steps aside, so the folder
  // checks below are what prove the clearing.
  EXPECT_EQ(CreateCalls(), 2);
  EXPECT_EQ(ReadHost(Root() / "keep.txt"), "root file");
  // The clearing takes folders whether empty, filled or nested, while keep.txt, a file directly in
  // the root, stays.
  for (const char* gone : {"A", "B", "Empty"}) EXPECT_FALSE(fs::exists(Root() / gone)) << gone;
  EXPECT_TRUE(fs::exists(SaveFile()));
}

// The links sit at three places: a folder link two levels down, a file link inside T, and a folder
// link in the root itself. Following any of them would put precious.txt at risk.
TEST_F(SaveStorageTest, DeletingATreeRemovesHostLinksButNothingTheyPointAt) {
  const fs::path outside = scratch_ / "outside";
  WriteHost(outside / "precious.txt", "keep me");
  WriteHost(Root() / "T" / "file.bin", "f");
  fs::create_directories(Root() / "T" / "sub");
  fs::create_directory_symlink(outside, Root() / "T" / "sub" / "folder-link");
  fs::create_symlink(outside / "precious.txt", Root() / "T" / "file-link");
  fs::create_directory_symlink(outside, Root() / "top-link");

  // Without remove-all the root keeps its files (links count as files).
  CallCdecl(sub_00034080, {Name("U:\\"), 0});
  // T goes completely, so the links inside it were removed as links. top-link stays because the
  // root's own files are kept when the second argument is 0.
  EXPECT_FALSE(fs::exists(Root() / "T"));
  EXPECT_TRUE(fs::is_symlink(Root() / "top-link"));
  EXPECT_EQ(ReadHost(outside / "precious.txt"), "keep me");

  // With it, a folder whose search finds nothing still goes.
  fs::create_directories(Root() / "Empty");
  CallCdecl(sub_00034080, {Name("U:\\Empty"), 1});
  EXPECT_FALSE(fs::exists(Root() / "Empty"));
}

TEST_F(SaveStorageTest, PathsTooLongForTheirBuffersFailOrAreSkipped) {
  // 252 characters are too many once a folder path stands in front: "U:\D\" adds five, making 257,
  // while "U:\D\short.bin" is only 14 long.
  const std::string long_name(252, 'n');
  WriteHost(SaveFile(), Pattern(kCluster, 'c'));
  ASSERT_EQ(Reset(), 0);
  EXPECT_EQ(Open(long_name), ss::kSystemFailed);
  EXPECT_EQ(Create(long_name), ss::kSystemFailed);
  // Both calls fail with -128, but only Create was given a callback, so there is one entry.
  EXPECT_EQ(Callbacks(), (std::vector<std::pair<uint32_t, int32_t>>{{0, ss::kSystemFailed}}));
  // The failed create put the save back.
  EXPECT_TRUE(ReadHost(SaveFile()) == Pattern(kCluster, 'c'));

  WriteHost(Root() / "D" / long_name, "too long to reach");
  WriteHost(Root() / "D" / "short.bin", "s");
  CallCdecl(sub_00034080, {Name("U:\\D"), 1});
  // The walk skips the name it cannot hold and carries on with its neighbour, so D stays on the
  // disk with the long file in it.
  EXPECT_TRUE(fs::exists(Root() / "D" / long_name));
  EXPECT_FALSE(fs::exists(Root() / "D" / "short.bin"));
}

struct Space {
  uint64_t available, total;
};
// Static storage lets the captureless fake below read figures that the test changes between calls.
Space& FakeSpace() {
  static Space s_space;
  return s_space;
}

TEST_F(SaveStorageTest, SpaceIsCountedInWholeClusters) {
  ASSERT_EQ(Reset(), 0);
  EXPECT_EQ(CallCdecl(sub_00034590, {0, Out()}), 0u);
  EXPECT_EQ(guest::Read32(Out()), kCluster);
  // The real volume answers.
  EXPECT_EQ(CallCdecl(sub_00034540, {0, Out()}), 0u);
  EXPECT_GT(guest::Read32(Out()), 0u);

  RegisterGuest(ss::system::kFreeSpace, [](X86Context& ctx, uint8_t*) {
    guest::Write64(guest::Arg(ctx, 1), FakeSpace().available);
    guest::Write64(guest::Arg(ctx, 2), FakeSpace().total);
    // A total of 0 makes the fake answer 0, which stands for a failed query.
    ctx.eax = FakeSpace().total != 0;
    guest::Return(ctx, 16);
  });
  // 30.5 clusters are free, 499712 bytes, and the count expected below is 31, so a started cluster
  // counts as a whole one. The total is exactly 100 clusters.
  FakeSpace() = {30 * kCluster + kCluster / 2, 100ull * kCluster};
  guest::Write32(Out() + 4, 0);
  EXPECT_EQ(CallCdecl(sub_000344A0, {0, Out(), Out() + 4}), 0u);
  EXPECT_EQ(guest::Read32(Out()), 31u);
  EXPECT_EQ(guest::Read32(Out() + 4), 1u);
  EXPECT_EQ(CallCdecl(sub_00034540, {0, Out()}), 0u);
  EXPECT_EQ(guest::Read32(Out()), 100u);

  // A failed query, or no cluster size: -128 and nothing divided.
  for (auto [total, cluster] : {std::pair{0ull, kCluster}, {100ull * kCluster, 0u}}) {
    FakeSpace().total = total;
    guest::Write32(ss::kClusterSize, cluster);
    EXPECT_EQ(Result(CallCdecl(sub_000344A0, {0, Out(), Out() + 4})), ss::kSystemFailed);
    EXPECT_EQ(Result(CallCdecl(sub_00034540, {0, Out()})), ss::kSystemFailed);
  }
}

TEST_F(SaveStorageTest, SaveRecordsCopyTheirFieldsAndTheRelaysCallBack) {
  ASSERT_EQ(Reset(), 0);
  const uint32_t source = Out();
  // The values run from 0x80 to 0xEB, so no source byte is zero and a copied byte cannot be
  // mistaken for a cleared one.
  for (uint32_t i = 0; i < 108; ++i) guest::Write8(source + i, static_cast<uint8_t>(0x80 + i));
  EXPECT_EQ(CallCdecl(sub_000346C0, {1, 0, source, kCallback}), 0u);
  const uint32_t copy = Out() + 0x200;
  EXPECT_EQ(CallCdecl(sub_000345B0, {1, 0, copy}), 0u);
  for (uint32_t i = 0; i < 108; ++i) {
    // Only byte 46 and bytes 48 to 59 come through: byte 46 reads 0xAE, byte 47 reads 0, and byte
    // 48 reads 0xB0.
    const bool copied = i == 46 || (i >= 48 && i < 60);
    EXPECT_EQ(guest::Read8(copy + i), copied ? 0x80 + i : 0u) << i;
  }
  EXPECT_EQ(CallCdecl(sub_00034480, {9, kCallback}), 0u);
  // A null callback is allowed: the relay still answers 0 and adds nothing to the log.
  EXPECT_EQ(CallCdecl(sub_00034480, {9, 0}), 0u);
  // Filled with ones so that the 0 read back must have been written by the call.
  guest::Write16(Out(), 0xFFFF);
  EXPECT_EQ(CallCdecl(sub_00034530, {0, Out()}), 0u);
  EXPECT_EQ(guest::Read16(Out()), 0u);
  EXPECT_EQ(Callbacks(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {9, 0}}));
}

}  // namespace
