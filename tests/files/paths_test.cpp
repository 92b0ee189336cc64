// Guest path resolution: drive letters, links, devices, the disc and the
// host folders standing for the console's drives.
#include "runtime/kernel/files/paths.h"

#include <gtest/gtest.h>

#include "runtime/kernel/files/file_object.h"
#include "tests/files/file_export_test.h"

namespace {

namespace fs = std::filesystem;
using files_test::WriteHost;
using kernel::ResolvePath;

// Holds the two ways of mounting the small game, as an image or as a host folder. The same D: path
// resolves to a disc entry with the first and to a host path with the second, so each test picks
// its mount before resolving.
class PathsTest : public files_test::FileExportTest {
 protected:
  void SetUp() override {
    FileExportTest::SetUp();
    // The links table is process-wide: W: is the one a test makes of its own.
    kernel::DeleteSymbolicLink("\\??\\W:");
  }
  void MountFolder() { MountGame(SmallGame(), true); }
  void MountImage() { MountGame(SmallGame()); }

  // Resolves with 0 as the folder handle, so the name must be absolute. The result is empty for a
  // file on a mounted image, which has an entry in place of a host path.
  std::string Host(const std::string& guest) { return ResolvePath(guest, 0).host; }
};

// Forward slashes become backslashes, a run of either counts as one, and a trailing one is dropped
// unless it is the whole path. Letter case is kept, and an empty path stays empty and doesn't turn
// into a root.
TEST(NormalizePath, SeparatorsCollapseAndTrailingOnesGo) {
  EXPECT_EQ(kernel::NormalizePath("\\\\a//b\\\\"), "\\a\\b");
  EXPECT_EQ(kernel::NormalizePath("\\"), "\\");
  EXPECT_EQ(kernel::NormalizePath("//"), "\\");
  EXPECT_EQ(kernel::NormalizePath(""), "");
  EXPECT_EQ(kernel::NormalizePath("D:/Media/"), "D:\\Media");
}

TEST_F(PathsTest, ThreeSpellingsReachOneDiscEntry) {
  MountImage();
  // The entry is looked up by its path inside the disc and compared by pointer below, so every
  // spelling must lead to the same object and not to an equal copy.
  const kernel::Disc::Entry* xbe = kernel::MountedDisc()->Find("default.xbe");
  for (const char* path : {"D:\\default.xbe", "d:/default.xbe", "\\Device\\CdRom0\\default.xbe",
                           "\\device\\cdrom0\\DEFAULT.XBE"}) {
    const kernel::ResolvedPath r = ResolvePath(path, 0);
    EXPECT_TRUE(r.on_disc) << path;
    EXPECT_TRUE(r.read_only) << path;
    EXPECT_EQ(r.entry, xbe) << path;
    EXPECT_EQ(r.host, "") << path;
  }
  // A name the disc lacks still counts as on the disc, with a null entry. Code using the result
  // has to check the entry as well as on_disc.
  const kernel::ResolvedPath missing = ResolvePath("D:\\media\\none.xmv", 0);
  EXPECT_TRUE(missing.on_disc);
  EXPECT_EQ(missing.entry, nullptr);
  EXPECT_EQ(ResolvePath("D:\\", 0).entry, &kernel::MountedDisc()->root());
}

TEST_F(PathsTest, GameFolderIsWalkedCaseInsensitively) {
  MountFolder();
  // The folder and the file name both differ in case from what the game folder holds. The result
  // must use the stored names, since a host file system may tell the cases apart.
  const kernel::ResolvedPath r = ResolvePath("D:\\Media\\Intro.XMV", 0);
  EXPECT_FALSE(r.on_disc);
  EXPECT_TRUE(r.read_only);
  EXPECT_EQ(r.host, (Game() / "media" / "intro.xmv").string());  // the host's letter case
}

TEST_F(PathsTest, SaveDriveLinksIntoTheFirstPartition) {
  MountFolder();
  // The link's target reaches below the partition, so the rest of the guest path is added after
  // TDATA\12345678. Partition1 itself stands for the host folder E.
  kernel::CreateSymbolicLink("\\??\\T:", "\\Device\\Harddisk0\\Partition1\\TDATA\\12345678");
  EXPECT_EQ(Host("t:\\save.dat"), (Hdd() / "E" / "TDATA" / "12345678" / "save.dat").string());
  EXPECT_TRUE(fs::is_directory(Hdd() / "E"));
  // The folders of the other drives must exist too, although the path above only leads into E.
  for (const char* letter : {"C", "X", "Y", "Z"}) EXPECT_TRUE(fs::is_directory(Hdd() / letter));
  EXPECT_FALSE(ResolvePath("t:\\save.dat", 0).read_only);
}

// None of the folders below E exists, yet the full host path is built. A file about to be created
// needs such a path before there is anything to find.
TEST_F(PathsTest, MissingFoldersStillGiveAHostPath) {
  MountFolder();
  EXPECT_EQ(Host("\\Device\\Harddisk0\\Partition1\\no\\such\\file"),
            (Hdd() / "E" / "no" / "such" / "file").string());
}

TEST_F(PathsTest, UnknownDevicesAndUnusableNamesHaveNoMapping) {
  MountFolder();
  // The NUL is added as a character of its own, because a literal with a NUL inside would be cut
  // off there when turned into a string.
  const std::string nul_inside = std::string("\\Device\\Harddisk0\\Partition1\\a") + '\0' + "b";
  // Partition10 must not pass as Partition1 followed by a 0. The \x01 literal is split before the
  // b because b is a hex digit and would otherwise join the escape. The relative name fails
  // because the folder handle is 0.
  for (const std::string& path :
       {std::string("\\Device\\Harddisk0\\Partition6\\x"), std::string("Q:\\x"),
        std::string("\\Device\\Harddisk0\\Partition1\\a:b"),
        std::string("\\Device\\Harddisk0\\Partition1\\a\x01"
                    "b"),
        nul_inside, std::string("\\Device\\Harddisk0\\Partition10\\x"), std::string("relative\\x"),
        std::string("")}) {
    const kernel::ResolvedPath r = ResolvePath(path, 0);
    EXPECT_FALSE(r.mapped()) << path;
  }
}

TEST_F(PathsTest, DotDotNeverClimbsAboveTheDeviceFolder) {
  MountFolder();
  kernel::CreateSymbolicLink("\\??\\E:", "\\Device\\Harddisk0\\Partition1");
  EXPECT_EQ(Host("\\Device\\Harddisk0\\Partition1\\..\\x"), (Hdd() / "E" / "x").string());
  EXPECT_EQ(Host("E:\\..\\..\\..\\etc\\passwd"), (Hdd() / "E" / "etc" / "passwd").string());
  // The first ".." takes back "a", and the second is already at the device folder and does
  // nothing, so "b" lands directly in E.
  EXPECT_EQ(Host("E:\\a\\..\\..\\b"), (Hdd() / "E" / "b").string());
  // The game and hard disk folders are separate mounts. Climbing out of D: must not reach the hard
  // disk, so hdd\E\x is looked for inside the game folder.
  EXPECT_EQ(Host("D:\\..\\..\\hdd\\E\\x"), (Game() / "hdd" / "E" / "x").string());
  EXPECT_EQ(Host("E:\\a\\.\\b"), (Hdd() / "E" / "a" / "b").string());
}

TEST_F(PathsTest, LinkChainsStopAfterEightSubstitutions) {
  MountFolder();
  // A: -> B: -> ... -> I: -> the first partition: nine links.
  for (char c = 'A'; c < 'I'; ++c) {
    kernel::CreateSymbolicLink(std::string("\\??\\") + c + ":",
                               std::string("\\??\\") + char(c + 1) + ":");
  }
  kernel::CreateSymbolicLink("\\??\\I:", "\\Device\\Harddisk0\\Partition1");
  EXPECT_EQ(Host("B:\\x"), (Hdd() / "E" / "x").string());  // eight substitutions suffice
  EXPECT_FALSE(ResolvePath("A:\\x", 0).mapped());          // nine are needed
}

TEST_F(PathsTest, LinksAreKeyedCaseInsensitivelyAndReplaced) {
  MountFolder();
  EXPECT_EQ(kernel::QuerySymbolicLink("\\??\\d:"), "\\Device\\CdRom0");
  // Deleting a link that isn't there returns false. This relies on SetUp having removed any W:
  // left in the table by an earlier test.
  EXPECT_FALSE(kernel::DeleteSymbolicLink("\\??\\W:"));
  // The target is normalised when stored: the double slash and the trailing one are gone in the
  // query below. The query's own trailing backslash and small letter make no difference either.
  EXPECT_TRUE(kernel::CreateSymbolicLink("\\??\\W:", "\\Device\\Harddisk0\\Partition1//a/"));
  EXPECT_EQ(kernel::QuerySymbolicLink("\\??\\w:\\"), "\\Device\\Harddisk0\\Partition1\\a");
  // Creating a link that exists succeeds and replaces the target, so W: now leads to Partition2,
  // the host folder C.
  EXPECT_TRUE(kernel::CreateSymbolicLink("\\??\\w:", "\\Device\\Harddisk0\\Partition2"));
  EXPECT_EQ(Host("W:\\f"), (Hdd() / "C" / "f").string());
  EXPECT_TRUE(kernel::DeleteSymbolicLink("\\??\\W:"));
  EXPECT_EQ(kernel::QuerySymbolicLink("\\??\\W:"), "");
  // A link is a whole component: W: does not match "\??\WX:".
  kernel::CreateSymbolicLink("\\??\\W:", "\\Device\\Harddisk0\\Partition1");
  EXPECT_FALSE(ResolvePath("\\??\\W:x\\f", 0).mapped());
}

TEST_F(PathsTest, RelativeNamesResolveBelowAnOpenFolder) {
  MountFolder();
  // The folder object is made by hand with only its flag and guest path, and nothing is opened on
  // the host. Relative names are therefore joined to guest_path and then resolved like an absolute
  // path.
  auto folder = std::make_shared<kernel::File>();
  folder->directory = true;
  folder->guest_path = "\\Device\\Harddisk0\\Partition1\\saves";
  const uint32_t handle = kernel::NewHandle(folder);
  EXPECT_EQ(ResolvePath("slot1\\data.bin", handle).host,
            (Hdd() / "E" / "saves" / "slot1" / "data.bin").string());
  // Handles of other kinds are ignored: the name stays as given.
  const uint32_t event = kernel::NewHandle(std::make_shared<kernel::Object>(kernel::kEvent));
  EXPECT_FALSE(ResolvePath("slot1\\data.bin", event).mapped());
}

TEST_F(PathsTest, ReadGameFileReadsFromTheDiscAndTheHost) {
  MountImage();
  // Folder and file are written as Cache and a.bin and asked for as cache and A.BIN, so the host
  // lookup must ignore case in each component.
  WriteHost(Hdd() / "E" / "Cache" / "a.bin", "cached");
  std::vector<unsigned char> out;
  ASSERT_TRUE(kernel::ReadGameFile("D:\\Media\\Intro.xmv", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(5000, 'm'));
  ASSERT_TRUE(kernel::ReadGameFile("\\Device\\Harddisk0\\Partition1\\cache\\A.BIN", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "cached");
  // The buffer still holds "cached" from the read before. A refused read must empty it, so that a
  // caller can't take old bytes for the file's content.
  EXPECT_FALSE(kernel::ReadGameFile("D:\\media", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(kernel::ReadGameFile("D:\\missing", out));
  EXPECT_FALSE(kernel::ReadGameFile("\\Device\\Harddisk0\\Partition1\\cache", out));
  EXPECT_FALSE(kernel::ReadGameFile("Q:\\x", out));
}

}  // namespace
