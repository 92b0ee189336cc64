// Opening, creating and deleting through NtCreateFile, NtOpenFile and
// NtDeleteFile, on the disc, the game folder and the hard-disk folders.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "runtime/kernel/exports.h"
#include "runtime/kernel/files/file_object.h"
#include "tests/files/file_export_test.h"

namespace {

using namespace files_test;
using namespace kernel;

// Mounts the small game as a disc image beside an empty hard disk, then opens, creates and deletes
// by guest path. Each outcome is checked from several sides: the returned status, the status
// block, whether handle_ was filled, and what the host folder holds afterwards. The information
// word matters as much as the status, since it tells whether a file was opened, created or
// overwritten.
class FileOpenTest : public FileExportTest {
 protected:
  void SetUp() override {
    FileExportTest::SetUp();
    MountGame(SmallGame());
  }
};

TEST_F(FileOpenTest, DispositionsOnHostFiles) {
  // One row for each disposition with and without a file in place. The information word is
  // expected on the failing rows too, where it says why: the file exists already, or it does not.
  struct Case {
    uint32_t disposition;
    bool exists;
    uint32_t status, information;
    const char* content;  // afterwards; null when no file should be there
  } cases[] = {
      {kFileSupersede, true, kStatusSuccess, kFileOverwritten, ""},
      {kFileSupersede, false, kStatusSuccess, kFileCreated, ""},
      {kFileOpen, true, kStatusSuccess, kFileOpened, "old"},
      {kFileOpen, false, kStatusObjectNameNotFound, kFileDoesNotExist, nullptr},
      {kFileCreate, true, kStatusObjectNameCollision, kFileExists, "old"},
      {kFileCreate, false, kStatusSuccess, kFileCreated, ""},
      {kFileOpenIf, true, kStatusSuccess, kFileOpened, "old"},
      {kFileOpenIf, false, kStatusSuccess, kFileCreated, ""},
      {kFileOverwrite, true, kStatusSuccess, kFileOverwritten, ""},
      {kFileOverwrite, false, kStatusObjectNameNotFound, kFileDoesNotExist, nullptr},
      {kFileOverwriteIf, true, kStatusSuccess, kFileOverwritten, ""},
      {kFileOverwriteIf, false, kStatusSuccess, kFileCreated, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh name for each row, f0.bin to f11.bin, so no row sees a file left by an earlier one.
    const std::string name = "f" + std::to_string(n++) + ".bin";
    if (c.exists) WriteHost(E() / name, "old");
    const uint32_t status = Create("\\Device\\Harddisk0\\Partition1\\" + name, c.disposition);
    SCOPED_TRACE(name);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Status(), std::make_pair(c.status, c.information));
    EXPECT_EQ(handle_ != 0, c.status == kStatusSuccess);
    // Closed before the host file is looked at, so the check does not depend on an open handle.
    if (handle_) CloseHandle(handle_);
    // Existence is checked apart from the content because ReadHost gives an empty string for a
    // missing file as well as for an emptied one.
    EXPECT_EQ(fs::exists(E() / name), c.content != nullptr);
    if (c.content) {
      EXPECT_EQ(ReadHost(E() / name), c.content);
    }
  }
}

TEST_F(FileOpenTest, UnknownDispositionTouchesNothing) {
  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\x", 6), kStatusInvalidParameter);
  // The value is refused before the status block is written, unlike the failures in the table
  // above, which fill it in.
  EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));
  EXPECT_FALSE(fs::exists(E() / "x"));
}

TEST_F(FileOpenTest, FilesNeedTheirFolderFoldersAreMadeWhole) {
  // Creating a file does not make the folders above it: neither a nor a\b exists, so the call
  // fails and leaves nothing behind. The same path opened as a folder, below, makes both levels at
  // once.
  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\a\\b\\f.dat", kFileOpenIf),
            kStatusObjectPathNotFound);
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectPathNotFound, 0u));
  EXPECT_FALSE(fs::exists(E() / "a"));

  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\a\\b", kFileOpenIf, kFileDirectoryFile),
            kStatusSuccess);
  EXPECT_EQ(Status().second, kFileCreated);
  EXPECT_TRUE(fs::is_directory(E() / "a" / "b"));
  // The new folder handle names the base of relative opens.
  const uint32_t folder = handle_;
  EXPECT_EQ(Create("f.dat", kFileCreate, 0, folder), kStatusSuccess);
  EXPECT_TRUE(fs::exists(E() / "a" / "b" / "f.dat"));
  // Relative to a folder that was itself opened relative to another.
  ASSERT_EQ(Create("\\Device\\Harddisk0\\Partition1\\a", kFileOpen, kFileDirectoryFile),
            kStatusSuccess);
  // The root is passed by value, so handle_ can name the base folder even though Create replaces
  // it with the new handle. A name relative to b must then resolve through a as well.
  ASSERT_EQ(Create("b", kFileOpen, kFileDirectoryFile, handle_), kStatusSuccess);
  EXPECT_EQ(Create("g.dat", kFileCreate, 0, handle_), kStatusSuccess);
  EXPECT_TRUE(fs::exists(E() / "a" / "b" / "g.dat"));
}

TEST_F(FileOpenTest, FoldersAnswerAsFolders) {
  fs::create_directories(E() / "saves");
  const std::string saves = "\\Device\\Harddisk0\\Partition1\\saves";
  EXPECT_EQ(Create(saves, kFileCreate, kFileDirectoryFile), kStatusObjectNameCollision);
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectNameCollision, kFileExists));
  // The options have to match what is there when they are given: asking for a file refuses a
  // folder, and asking for neither kind takes the folder as it is.
  EXPECT_EQ(Create(saves, kFileOpen, kFileNonDirectoryFile), kStatusFileIsADirectory);
  EXPECT_EQ(Create(saves, kFileOpen), kStatusSuccess);  // a folder opened without asking for one
  EXPECT_EQ(Status().second, kFileOpened);
  // A missing folder is reported as a missing name, because its parent exists; compare the missing
  // parent in the test above.
  EXPECT_EQ(Create(saves + "\\none", kFileOpen, kFileDirectoryFile), kStatusObjectNameNotFound);
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectNameNotFound, kFileDoesNotExist));
}

// A folder open of a plain file is refused as not a folder, wherever the
// file lives, and no handle is issued; creating a folder where a file is
// collides with it.
TEST_F(FileOpenTest, AFolderOpenOfAPlainFileIsNotAFolder) {
  WriteHost(E() / "plain.bin", "x");
  const std::string host = "\\Device\\Harddisk0\\Partition1\\plain.bin";
  struct Case {
    bool create;  // NtCreateFile, else NtOpenFile
    std::string name;
    // NtOpenFile takes no disposition, so the rows for it carry 0 and the value is not used.
    uint32_t disposition;
  };
  for (const Case& c :
       {Case{true, host, kFileOpen}, Case{true, host, kFileOpenIf},
        Case{true, host, kFileOverwriteIf}, Case{false, host, 0},
        Case{true, "D:\\default.xbe", kFileOpen}, Case{true, "D:\\media\\intro.xmv", kFileOpenIf},
        Case{false, "D:\\default.xbe", 0}}) {
    SCOPED_TRACE(c.name + (c.create ? " create " + std::to_string(c.disposition) : " open"));
    const uint32_t status = c.create ? Create(c.name, c.disposition, kFileDirectoryFile)
                                     : Open(c.name, kFileDirectoryFile);
    EXPECT_EQ(status, kStatusNotADirectory);
    // The information is 0 here, not kFileExists, although the file is there.
    EXPECT_EQ(Status(), std::make_pair(kStatusNotADirectory, 0u));
    EXPECT_EQ(handle_, 0u);
  }
  EXPECT_EQ(Create(host, kFileCreate, kFileDirectoryFile), kStatusObjectNameCollision);
  // The rows above include kFileOverwriteIf, so this shows that a refused folder open does not
  // empty the file first.
  EXPECT_EQ(ReadHost(E() / "plain.bin"), "x");
  // Without the folder option the same files open as files.
  EXPECT_EQ(Open(host), kStatusSuccess);
  EXPECT_FALSE(FileFromHandle(handle_)->directory);
}

TEST_F(FileOpenTest, DiscIsReadOnly) {
  EXPECT_EQ(Create("D:\\default.xbe", kFileCreate), kStatusAccessDenied);
  EXPECT_EQ(Create("D:\\default.xbe", kFileOverwriteIf), kStatusAccessDenied);
  // kFileOpenIf is judged by what it would have to do: denied here, where it would create a file,
  // but accepted below for default.xbe, which exists.
  EXPECT_EQ(Create("D:\\new.bin", kFileOpenIf), kStatusAccessDenied);
  EXPECT_EQ(Create("D:\\missing.bin", kFileOpen), kStatusObjectNameNotFound);
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectNameNotFound, kFileDoesNotExist));
  EXPECT_EQ(Create("D:\\media", kFileOpen, kFileNonDirectoryFile), kStatusFileIsADirectory);
  ASSERT_EQ(Create("D:\\media", kFileOpen, kFileDirectoryFile), kStatusSuccess);
  // Names on the disc match whatever their case, also when they are relative to a folder. The next
  // check compares with the entry found by full path, so both routes must reach the same one.
  EXPECT_EQ(Create("INTRO.xmv", kFileOpen, 0, handle_), kStatusSuccess);  // relative to the folder
  EXPECT_EQ(FileFromHandle(handle_)->disc_entry, MountedDisc()->Find("media\\intro.xmv"));
  // Drive letter and name differ in case from the stored ones and the separator is a forward
  // slash, yet the same file is found.
  EXPECT_EQ(Create("d:/DEFAULT.XBE", kFileOpenIf), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, kFileOpened));
  // The refusal leaves the status block alone, whereas a failed write to a write-protected host
  // file fills it in.
  EXPECT_EQ(Write(handle_, "x"), kStatusAccessDenied);
  EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));  // nothing touched
}

TEST_F(FileOpenTest, OpenFileReportsMissingAndUnmappedPaths) {
  EXPECT_EQ(Open("Q:\\x"), kStatusObjectPathNotFound);
  // For an unmapped drive the open returns a path error but writes a name error into the status
  // block, so the two differ. NtCreateFile, further down, puts the path error in both places, with
  // information 0.
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectNameNotFound, kFileDoesNotExist));
  EXPECT_EQ(Open("\\Device\\Harddisk0\\Partition1\\none"), kStatusObjectNameNotFound);
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectNameNotFound, kFileDoesNotExist));
  EXPECT_EQ(Open("D:\\none"), kStatusObjectNameNotFound);
  EXPECT_EQ(Create("Q:\\x", kFileOpenIf), kStatusObjectPathNotFound);
  EXPECT_EQ(Status(), std::make_pair(kStatusObjectPathNotFound, 0u));

  WriteHost(E() / "Here.txt", "here");
  EXPECT_EQ(Open("\\Device\\Harddisk0\\Partition1\\here.TXT"), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, kFileOpened));
  EXPECT_EQ(Read(handle_, 4), kStatusPending);
  EXPECT_EQ(BufferText(4), "here");
  EXPECT_EQ(Open("D:\\media\\intro.xmv"), kStatusSuccess);
}

// Root may write a file without write permission; the refusal must not
// depend on the process being unable to.
TEST_F(FileOpenTest, WriteProtectedHostFileOpensForReadingOnly) {
  WriteHost(E() / "ro.bin", "kept");
  // Leaves read permission for everyone and write permission for nobody, the owner included.
  fs::permissions(E() / "ro.bin",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\ro.bin", kFileOpen), kStatusSuccess);
  // The open succeeds although Create asks for more than reading; the lack of write permission
  // shows at the first write, as a full disk.
  EXPECT_EQ(Write(handle_, "changed"), kStatusDiskFull);
  EXPECT_EQ(Status(), std::make_pair(kStatusDiskFull, 0u));
  CloseHandle(handle_);
  // Superseding would have to empty the file, so the open itself is refused, and the content check
  // at the end confirms that it was not emptied.
  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\ro.bin", kFileSupersede), kStatusAccessDenied);
  EXPECT_EQ(Open("\\Device\\Harddisk0\\Partition1\\ro.bin"), kStatusSuccess);
  EXPECT_EQ(Write(handle_, "changed"), kStatusDiskFull);
  CloseHandle(handle_);
  EXPECT_EQ(ReadHost(E() / "ro.bin"), "kept");
}

TEST_F(FileOpenTest, DeleteOnCloseRemovesTheFileWithItsLastHandle) {
  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\tmp.bin", kFileCreate, kFileDeleteOnClose),
            kStatusSuccess);
  // A second handle to the same open file. Closing the first must not delete it yet; the deletion
  // waits for the last handle to go.
  const uint32_t second = DuplicateHandle(handle_);
  EXPECT_EQ(Write(handle_, "scratch"), kStatusSuccess);
  CloseHandle(handle_);
  EXPECT_TRUE(fs::exists(E() / "tmp.bin"));
  CloseHandle(second);
  EXPECT_FALSE(fs::exists(E() / "tmp.bin"));
}

TEST_F(FileOpenTest, DeleteFileRemovesHostFilesAndEmptyFolders) {
  WriteHost(E() / "old.sav", "x");
  fs::create_directories(E() / "empty");
  fs::create_directories(E() / "full" / "inner");
  auto del = [&](const std::string& name) {
    return CallStdcall(kentry_NtDeleteFile, {Attributes(name)});
  };
  // The name is given in another case than the host file's. A second delete of the same name then
  // finds nothing.
  EXPECT_EQ(del("\\Device\\Harddisk0\\Partition1\\OLD.sav"), kStatusSuccess);
  EXPECT_FALSE(fs::exists(E() / "old.sav"));
  EXPECT_EQ(del("\\Device\\Harddisk0\\Partition1\\old.sav"), kStatusObjectNameNotFound);
  EXPECT_EQ(del("\\Device\\Harddisk0\\Partition1\\empty"), kStatusSuccess);
  // A folder with something in it is not removed, and the status is the same as for a missing
  // name.
  EXPECT_EQ(del("\\Device\\Harddisk0\\Partition1\\full"), kStatusObjectNameNotFound);
  EXPECT_TRUE(fs::exists(E() / "full" / "inner"));
  // A file on the disc image answers as if it were missing; with an unpacked game folder the same
  // delete is denied instead.
  EXPECT_EQ(del("D:\\default.xbe"), kStatusObjectNameNotFound);
  EXPECT_EQ(del("Q:\\x"), kStatusObjectNameNotFound);
}

// An unpacked game is a host folder, but the player's files in it are never
// changed: it answers as the disc does.
class GameFolderTest : public FileExportTest {
 protected:
  void SetUp() override {
    FileExportTest::SetUp();
    // The second argument unpacks the game into a host folder and mounts that instead of an image.
    MountGame(SmallGame(), true);
  }
};

TEST_F(GameFolderTest, RefusesEveryChange) {
  const std::string xbe = "D:\\default.xbe";
  EXPECT_EQ(Create(xbe, kFileSupersede), kStatusAccessDenied);
  EXPECT_EQ(Create(xbe, kFileOverwrite), kStatusAccessDenied);
  EXPECT_EQ(Create(xbe, kFileCreate), kStatusAccessDenied);
  EXPECT_EQ(Create("D:\\new.bin", kFileOpenIf), kStatusAccessDenied);
  EXPECT_EQ(Create("D:\\newdir", kFileOpenIf, kFileDirectoryFile), kStatusAccessDenied);
  // A plain open of a missing file reports the missing name, since it would change nothing; the
  // refusals above are for calls that would.
  EXPECT_EQ(Create("D:\\missing.bin", kFileOpen), kStatusObjectNameNotFound);
  EXPECT_EQ(CallStdcall(kentry_NtDeleteFile, {Attributes(xbe)}), kStatusAccessDenied);
  EXPECT_EQ(Create(xbe, kFileOpen, kFileDirectoryFile), kStatusNotADirectory);

  // The option is accepted, but it has no effect on a game file: the content check at the end,
  // after the handle is closed, still finds it.
  EXPECT_EQ(Create(xbe, kFileOpen, kFileDeleteOnClose), kStatusSuccess);
  EXPECT_EQ(Write(handle_, "patched"), kStatusAccessDenied);
  // The refused write leaves the handle usable and its position at 0, so the first four bytes are
  // read.
  EXPECT_EQ(Read(handle_, 4), kStatusPending);
  EXPECT_EQ(BufferText(4), "XBEH");
  const uint64_t zero = 0;
  // Clears the bytes just read, so each class below is given eight zero bytes: 13 would ask for no
  // deletion, and 19 and 20 for an empty file. All four are denied whatever the value.
  guest::Write64(Buffer(), zero);
  for (uint32_t cls : {10u, 13u, 19u, 20u}) {
    EXPECT_EQ(CallStdcall(kentry_NtSetInformationFile, {handle_, StatusBlock(), Buffer(), 8, cls}),
              kStatusAccessDenied)
        << cls;
  }
  CloseHandle(handle_);
  EXPECT_EQ(Open(xbe), kStatusSuccess);
  EXPECT_EQ(Write(handle_, "patched"), kStatusAccessDenied);
  CloseHandle(handle_);

  // The host folder is checked last, after every handle is closed, so a deletion put off until
  // close would show here too.
  EXPECT_EQ(ReadHost(Game() / "default.xbe"), "XBEH and more");
  EXPECT_FALSE(fs::exists(Game() / "new.bin"));
  EXPECT_FALSE(fs::exists(Game() / "newdir"));
}

// The source is an ordinary writable file on the hard disk; it is the target that must be refused.
// With a disc image the same kind of rename fails with kStatusObjectPathNotFound, while the folder
// gives kStatusAccessDenied.
TEST_F(GameFolderTest, NothingCanBeRenamedOntoTheGame) {
  WriteHost(E() / "evil.bin", "evil");
  EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\evil.bin", kFileOpen), kStatusSuccess);
  PutAnsi(Buffer() + 8, Buffer() + 0x100, "D:\\default.xbe");
  guest::Write32(Buffer() + 4, 0);
  EXPECT_EQ(CallStdcall(kentry_NtSetInformationFile, {handle_, StatusBlock(), Buffer(), 16, 10}),
            kStatusAccessDenied);
  EXPECT_EQ(ReadHost(Game() / "default.xbe"), "XBEH and more");
}

}  // namespace

namespace {

// Ties each ordinal to its handler and its name. A guest imports by number, so a handler put in
// the wrong slot would run with another function's arguments. The test uses no fixture, since it
// makes no guest call and opens no file.
TEST(FileExports, EveryHandlerIsRegisteredUnderItsOrdinal) {
  // A new file export needs a row here; the ordinals are not in sequence, so each is written out.
  struct Case {
    uint32_t ordinal;
    const char* name;
    X86Function handler;
  } cases[] = {
      {190, "NtCreateFile", kernel::kentry_NtCreateFile},
      {202, "NtOpenFile", kernel::kentry_NtOpenFile},
      {219, "NtReadFile", kernel::kentry_NtReadFile},
      {236, "NtWriteFile", kernel::kentry_NtWriteFile},
      {220, "NtReadFileScatter", kernel::kentry_NtReadFileScatter},
      {237, "NtWriteFileGather", kernel::kentry_NtWriteFileGather},
      {211, "NtQueryInformationFile", kernel::kentry_NtQueryInformationFile},
      {226, "NtSetInformationFile", kernel::kentry_NtSetInformationFile},
      {218, "NtQueryVolumeInformationFile", kernel::kentry_NtQueryVolumeInformationFile},
      {207, "NtQueryDirectoryFile", kernel::kentry_NtQueryDirectoryFile},
      {210, "NtQueryFullAttributesFile", kernel::kentry_NtQueryFullAttributesFile},
      {195, "NtDeleteFile", kernel::kentry_NtDeleteFile},
      {198, "NtFlushBuffersFile", kernel::kentry_NtFlushBuffersFile},
      {200, "NtFsControlFile", kernel::kentry_NtFsControlFile},
      {196, "NtDeviceIoControlFile", kernel::kentry_NtDeviceIoControlFile},
      {67, "IoCreateSymbolicLink", kernel::kentry_IoCreateSymbolicLink},
      {69, "IoDeleteSymbolicLink", kernel::kentry_IoDeleteSymbolicLink},
      {203, "NtOpenSymbolicLinkObject", kernel::kentry_NtOpenSymbolicLinkObject},
      {215, "NtQuerySymbolicLinkObject", kernel::kentry_NtQuerySymbolicLinkObject},
  };
  for (const Case& c : cases) {
    // The handler comes from the export table and the name from two separate lookups, so all three
    // have to agree for the same ordinal.
    EXPECT_EQ(kernel::g_exports[c.ordinal].handler, c.handler) << c.name;
    EXPECT_STREQ(kernel::ExportName(c.ordinal), c.name);
    EXPECT_STREQ(kernel::OrdinalName(c.ordinal), c.name);
  }
}

}  // namespace
