// The system library's directory, delete and save-game stand-ins the save
// storage stands on, over the kernel's files in a scratch hard disk.
#include <map>

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/last_error.h"
#include "tests/game-save-storage/save_storage_fixture.h"

namespace {

using namespace testing_save;
using files_test::WriteHost;

class LibraryFilesTest : public SaveStorageTest {
 protected:
  uint32_t Find() { return Scratch() + 0x4C000; }
  uint32_t LastError() { return CallStdcall(sub_000DF2A4); }
  std::string FoundName() { return kernel::ReadCString(Find() + 44, 260); }
  uint32_t FoundAttributes() { return guest::Read32(Find()); }
};

TEST_F(LibraryFilesTest, SearchesListEveryEntryAndReportLinksAsFiles) {
  WriteHost(Root() / "A" / "file.bin", "12345");
  fs::create_directories(Root() / "A" / "Sub");
  fs::create_directory_symlink(Root() / "A" / "Sub", Root() / "A" / "link");
  const uint32_t search = CallStdcall(sub_000DDCE4, {Name("U:\\A\\*.*"), Find()});
  ASSERT_NE(search, xapi::kInvalidHandle);
  std::map<std::string, uint32_t> found;
  // The opening call already filled in the first entry, so it is recorded before the next one is
  // asked for.
  do {
    found[FoundName()] = FoundAttributes() & xapi::kFileAttributeDirectory;
  } while (CallStdcall(sub_000DDDF1, {search, Find()}));
  // 18 is the Win32 code for no more files: the loop ended because the listing ran out. A search
  // that matches nothing from the start gives 2, file not found, and no handle.
  EXPECT_EQ(LastError(), 18u);
  EXPECT_EQ(found, (std::map<std::string, uint32_t>{{"Sub", 0x10}, {"file.bin", 0}, {"link", 0}}));
  EXPECT_EQ(CallStdcall(sub_000DDC5A, {search}), 1u);

  fs::create_directories(Root() / "Empty");
  EXPECT_EQ(CallStdcall(sub_000DDCE4, {Name("U:\\Empty\\*"), Find()}), xapi::kInvalidHandle);
  EXPECT_EQ(LastError(), 2u);
  EXPECT_EQ(CallStdcall(sub_000DDCE4, {Name("U:\\None\\*"), Find()}), xapi::kInvalidHandle);
}

TEST_F(LibraryFilesTest, DeletesTakeOnlyTheirOwnKind) {
  WriteHost(Root() / "F" / "file.bin", "x");
  EXPECT_EQ(CallStdcall(sub_000DDE42, {Name("U:\\F")}), 0u);
  EXPECT_EQ(CallStdcall(sub_000DDBCC, {Name("U:\\F\\file.bin")}), 0u);
  // The folder still holds file.bin, so it cannot be removed yet; the file has to go first.
  EXPECT_EQ(CallStdcall(sub_000DDBCC, {Name("U:\\F")}), 0u);
  EXPECT_TRUE(fs::exists(Root() / "F" / "file.bin"));
  EXPECT_EQ(CallStdcall(sub_000DDE42, {Name("U:\\F\\file.bin")}), 1u);
  EXPECT_EQ(CallStdcall(sub_000DDBCC, {Name("U:\\F\\")}), 1u);
  EXPECT_FALSE(fs::exists(Root() / "F"));
  EXPECT_EQ(CallStdcall(sub_000DDE42, {Name("U:\\F\\file.bin")}), 0u);
}

TEST_F(LibraryFilesTest, SaveGamesAreFoldersNamedByAHashOfTheirName) {
  const uint32_t path = Out();
  EXPECT_EQ(CallStdcall(sub_000DE7E5, {ss::kRootPath, Find()}), xapi::kInvalidHandle);
  EXPECT_EQ(CallStdcall(sub_000DE4B2, {ss::kRootPath, ss::kSaveName, 1, 0, path, 260}), 0u);
  const std::string expected = "U:\\" + SaveFolder().filename().string() + "\\";
  EXPECT_EQ(kernel::ReadCString(path, 260), expected);
  EXPECT_TRUE(fs::is_directory(SaveFolder()));
  EXPECT_EQ(CallStdcall(sub_000DE4B2, {ss::kRootPath, ss::kSaveName, 1, 0, path, 260}), 183u);
  // The save exists here too, yet the answer is 122, buffer too small, and not 183, already
  // exists: the size of the path buffer is judged first.
  EXPECT_EQ(CallStdcall(sub_000DE4B2, {ss::kRootPath, ss::kSaveName, 1, 0, path, 8}), 122u);

  // A plain file in the root must not be taken for a save, so the search still has to find the
  // folder.
  WriteHost(Root() / "a-root-file", "not a save");
  const uint32_t search = CallStdcall(sub_000DE7E5, {ss::kRootPath, Find()});
  ASSERT_NE(search, xapi::kInvalidHandle);
  // The save's path follows the ordinary find data, which takes 318 bytes, padded to 320.
  EXPECT_EQ(kernel::ReadCString(Find() + 320, 260), expected);
  EXPECT_EQ(CallStdcall(sub_000DE8EC, {search}), 1u);

  EXPECT_EQ(CallStdcall(sub_000DE715, {ss::kRootPath, ss::kSaveName}), 0u);
  EXPECT_FALSE(fs::exists(SaveFolder()));
  // The first delete removed the folder, so a second finds nothing and answers 2.
  EXPECT_EQ(CallStdcall(sub_000DE715, {ss::kRootPath, ss::kSaveName}), 2u);
  EXPECT_EQ(CallStdcall(sub_000DED5C, {ss::kRootPath}), kCluster);
  EXPECT_EQ(CallStdcall(sub_000DED5C, {Name("Q:\\")}), 0u);
}

}  // namespace
