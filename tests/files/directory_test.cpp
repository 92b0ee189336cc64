// Directory enumeration with wildcard masks, and the symbolic-link exports.
#include <gtest/gtest.h>

#include "runtime/kernel/files/wild_match.h"
#include "tests/files/file_export_test.h"

namespace {

using namespace files_test;
using namespace kernel;

// Matching ignores case, and "?" takes exactly one character. "*.*" needs a real dot, so "noext"
// fails, and an empty mask matches nothing, not even an empty name. "*a" on "banana" needs
// backtracking: the first "a" is not the end of the name, so the star has to take more.
TEST(WildMatch, Masks) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},
      {"*", "", true},
      {"*.*", "save.dat", true},
      {"*.*", "noext", false},
      {"*.dat", "SAVE.DAT", true},
      {"*.dat", "save.dat.bak", false},
      {"s*", "Save2.dat", true},
      {"s?ve.dat", "SAVE.dat", true},
      {"s?ve.dat", "sve.dat", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"*a", "banana", true},
      {"**", "x", true},
      {"x*", "x", true},
      {"", "x", false},
      {"", "", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

// Puts the same three files and an empty folder both on the mounted disc (D:) and in a host folder
// (Harddisk0\Partition1), so that one query export can be compared over the two kinds of folder.
class DirectoryTest : public FileExportTest {
 protected:
  // The base set-up comes first, since the disc mounting and host folder used here belong to that
  // fixture. The disc is described completely before it is mounted.
  void SetUp() override {
    FileExportTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("saves/save.dat", "1").File("saves/Save2.dat", "22").File("saves/notes.txt", "333");
    game.Directory("saves/empty");
    MountGame(game);
    WriteHost(E() / "saves" / "save.dat", "1");
    WriteHost(E() / "saves" / "Save2.dat", "22");
    WriteHost(E() / "saves" / "notes.txt", "333");
    fs::create_directories(E() / "saves" / "empty");
  }

  // One call; the entry's name, or the status when there was none.
  std::string Next(uint32_t dir, const char* mask, bool restart = false, uint32_t length = 0x400) {
    ClearStatus();
    // A zero address passes no mask at all. Otherwise the string record and its characters go at
    // 0x800 and 0x810 in the buffer, beyond the 0x400 bytes the call may fill by default.
    uint32_t mask_record = 0;
    if (mask) {
      mask_record = Buffer() + 0x800;
      PutAnsi(mask_record, Buffer() + 0x810, mask);
    }
    last_ = CallStdcall(kentry_NtQueryDirectoryFile, {dir, 0, 0, 0, StatusBlock(), Buffer(), length,
                                                      1, mask_record, restart ? 1u : 0u});
    // Any failure becomes the same word, so a test that expects one checks last_ for the exact
    // status.
    if (last_ != kStatusSuccess) return "status";
    // The name starts at offset 64 and has no terminator; its length in bytes is at offset 60.
    return std::string(reinterpret_cast<const char*>(guest::Host(Buffer() + 64)),
                       guest::Read32(Buffer() + 60));
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
  uint32_t OpenFolder(const std::string& name) {
    EXPECT_EQ(Create(name, kFileOpen, kFileDirectoryFile), kStatusSuccess);
    return handle_;
  }

  uint32_t last_ = 0;
};

TEST_F(DirectoryTest, HostFoldersListByteOrderDiscFoldersIgnoringCase) {
  const uint32_t host = OpenFolder("\\Device\\Harddisk0\\Partition1\\saves");
  // In byte order "S" (0x53) comes before "s" (0x73), so Save2.dat is first. The disc ignores case
  // and compares "." (0x2E) with "2" (0x32), which puts save.dat first.
  EXPECT_EQ(Next(host, "*.dat"), "Save2.dat");
  // The byte count is the 64-byte header plus the 9 characters of the name.
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 64u + 9));
  // The mask of the first call stays with the handle; a later one has no effect unless the scan is
  // restarted.
  EXPECT_EQ(Next(host, "ignored once listed"), "save.dat");
  EXPECT_EQ(Next(host, "*.dat"), "status");
  EXPECT_EQ(last_, kStatusNoMoreFiles);
  EXPECT_EQ(Status(), std::make_pair(kStatusNoMoreFiles, 0u));

  const uint32_t disc = OpenFolder("D:\\saves");
  EXPECT_EQ(Next(disc, "S*"), "save.dat");
  EXPECT_EQ(Next(disc, "S*"), "Save2.dat");
  EXPECT_EQ(Next(disc, "S*"), "status");
  EXPECT_EQ(last_, kStatusNoMoreFiles);

  const uint32_t all = OpenFolder("D:\\saves");
  std::vector<std::string> names;
  // Without a mask every entry is listed, one a call, until the first status other than success.
  // There are no "." or ".." entries.
  for (std::string n; (n = Next(all, nullptr)) != "status";) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"empty", "notes.txt", "save.dat", "Save2.dat"}));
}

TEST_F(DirectoryTest, RecordsDescribeFilesAndFolders) {
  const uint32_t host = OpenFolder("\\Device\\Harddisk0\\Partition1\\saves");
  // The fill shows which bytes the call wrote: the zeros at 0 and 4 are its own, and the byte
  // after the name must still be 0xEE.
  guest::Fill(Buffer(), 0xEE, 0x100);
  EXPECT_EQ(Next(host, "notes.txt"), "notes.txt");
  EXPECT_EQ(guest::Read32(Buffer()), 0u);
  EXPECT_EQ(guest::Read32(Buffer() + 4), 0u);
  EXPECT_EQ(guest::Read64(Buffer() + 8), guest::Read64(Buffer() + 32));
  EXPECT_NE(guest::Read64(Buffer() + 8), 0u);
  // Offset 40 holds the true size and 48 the allocated size, here 3 bytes rounded up to 4096. The
  // attributes at 56 are 0x80 for a plain file and 0x10 for a folder.
  EXPECT_EQ(guest::Read64(Buffer() + 40), 3u);
  EXPECT_EQ(guest::Read64(Buffer() + 48), 4096u);
  EXPECT_EQ(guest::Read32(Buffer() + 56), 0x80u);
  EXPECT_EQ(guest::Read8(Buffer() + 64 + 9), 0xEE);  // no terminator

  const uint32_t disc = OpenFolder("D:\\saves");
  EXPECT_EQ(Next(disc, "empty"), "empty");
  EXPECT_EQ(guest::Read64(Buffer() + 40), 0u);
  EXPECT_EQ(guest::Read64(Buffer() + 48), 0u);
  EXPECT_EQ(guest::Read32(Buffer() + 56), 0x10u);
  // An entry on the disc takes its time from the volume.
  EXPECT_EQ(guest::Read64(Buffer() + 16), MountedDisc()->volume_time());
}

TEST_F(DirectoryTest, EmptyListingRestartAndWrongHandles) {
  const uint32_t empty = OpenFolder("\\Device\\Harddisk0\\Partition1\\saves\\empty");
  EXPECT_EQ(Next(empty, "*"), "status");
  // When the first call finds nothing, it returns "no such file" while the status block says "no
  // more files". Once an entry has been returned, the end of the list gives "no more files" in
  // both.
  EXPECT_EQ(last_, kStatusNoSuchFile);
  EXPECT_EQ(Status(), std::make_pair(kStatusNoMoreFiles, 0u));
  const uint32_t disc_empty = OpenFolder("D:\\saves\\empty");
  EXPECT_EQ(Next(disc_empty, "*"), "status");
  EXPECT_EQ(last_, kStatusNoSuchFile);

  const uint32_t host = OpenFolder("\\Device\\Harddisk0\\Partition1\\saves");
  EXPECT_EQ(Next(host, "*.txt"), "notes.txt");
  EXPECT_EQ(Next(host, "*.txt"), "status");
  EXPECT_EQ(Next(host, "*.txt", true), "notes.txt");
  EXPECT_EQ(Next(host, "*.dat", true), "Save2.dat");  // a restart takes the new mask

  // A valid handle of the wrong kind: it is open, but on a file.
  ASSERT_EQ(Create("\\Device\\Harddisk0\\Partition1\\saves\\notes.txt", kFileOpen), kStatusSuccess);
  EXPECT_EQ(Next(handle_, "*"), "status");
  EXPECT_EQ(last_, kStatusInvalidHandle);
  // The 2 is the information class. Only class 1 is used elsewhere here, and this one is refused
  // even for a good folder handle.
  EXPECT_EQ(CallStdcall(kentry_NtQueryDirectoryFile,
                        {host, 0, 0, 0, StatusBlock(), Buffer(), 0x400, 2, 0, 0}),
            kStatusInvalidParameter);
}

TEST_F(DirectoryTest, AnEntryTooBigForTheBufferWaitsForTheNextCall) {
  WriteHost(E() / "ten" / "abcdef.txt", "x");  // ten characters: a 74-byte record
  const uint32_t dir = OpenFolder("\\Device\\Harddisk0\\Partition1\\ten");
  // 73 bytes are one too few for 64 + 10. The failed call must not step past the entry, so the
  // next call with 74 still returns it.
  EXPECT_EQ(Next(dir, "*", false, 73), "status");
  EXPECT_EQ(last_, kStatusBufferTooSmall);
  EXPECT_EQ(Next(dir, "*", false, 74), "abcdef.txt");
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 74u));
  EXPECT_EQ(Next(dir, "*"), "status");
  EXPECT_EQ(last_, kStatusNoMoreFiles);
}

TEST_F(DirectoryTest, CompletionSignalsTheEvent) {
  // The test keeps its own reference to the event, so it can read the state directly after the
  // call.
  auto event = std::make_shared<Object>(kEvent);
  const uint32_t event_handle = NewHandle(event);
  const uint32_t dir = OpenFolder("D:\\saves");
  EXPECT_EQ(CallStdcall(kentry_NtQueryDirectoryFile,
                        {dir, event_handle, 0, 0, StatusBlock(), Buffer(), 0x400, 1, 0, 0}),
            kStatusSuccess);
  EXPECT_EQ(event->state, 1);
}

TEST_F(DirectoryTest, LinkExports) {
  // Writes a string record at the address with its characters right after the 8-byte record, and
  // returns the address so it can be passed on as an argument.
  auto ansi = [&](uint32_t at, const std::string& text) {
    PutAnsi(at, at + 8, text);
    return at;
  };
  const uint32_t link = ansi(Buffer() + 0x1000, "\\??\\S:");
  const uint32_t target = ansi(Buffer() + 0x1100, "\\Device\\Harddisk0\\Partition1\\saves");
  EXPECT_EQ(CallStdcall(kentry_IoCreateSymbolicLink, {link, target}), kStatusSuccess);
  // The link was made as "S:" and is found as "s:", so drive names ignore case.
  EXPECT_EQ(ResolvePath("s:\\save.dat", 0).host, (E() / "saves" / "save.dat").string());
  EXPECT_EQ(CallStdcall(kentry_IoDeleteSymbolicLink, {link}), kStatusSuccess);
  EXPECT_EQ(CallStdcall(kentry_IoDeleteSymbolicLink, {link}), kStatusObjectNameNotFound);
  EXPECT_FALSE(ResolvePath("s:\\save.dat", 0).mapped());

  EXPECT_EQ(CallStdcall(kentry_NtOpenSymbolicLinkObject, {HandleOut(), Attributes("\\??\\S:")}),
            kStatusObjectNameNotFound);
  ASSERT_EQ(CallStdcall(kentry_NtOpenSymbolicLinkObject, {HandleOut(), Attributes("\\??\\D:")}),
            kStatusSuccess);
  const uint32_t handle = guest::Read32(HandleOut());
  const uint32_t record = Buffer() + 0x1200, chars = Buffer() + 0x1300,
                 returned = Buffer() + 0x1400;
  // Each query starts from a record of length 0 and refilled characters, so what an earlier query
  // wrote cannot pass for the result of this one.
  auto query = [&](uint16_t maximum) {
    guest::Write16(record, 0);
    guest::Write16(record + 2, maximum);
    guest::Write32(record + 4, chars);
    guest::Fill(chars, 0xEE, 32);
    guest::Write32(returned, 0);
    return CallStdcall(kentry_NtQuerySymbolicLinkObject, {handle, record, returned});
  };
  // "\Device\CdRom0" has 14 characters. With room for 13 the call reports the 14 it needs and
  // leaves the record's length and the characters untouched; with 14 it succeeds and writes no
  // terminator.
  EXPECT_EQ(query(13), kStatusBufferTooSmall);
  EXPECT_EQ(guest::Read32(returned), 14u);
  EXPECT_EQ(guest::Read16(record), 0);
  EXPECT_EQ(guest::Read8(chars), 0xEE);
  EXPECT_EQ(query(14), kStatusSuccess);
  EXPECT_EQ(guest::Read16(record), 14);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::Host(chars)), 14), "\\Device\\CdRom0");
  EXPECT_EQ(guest::Read8(chars + 14), 0xEE);
  // The address for the returned length is optional.
  EXPECT_EQ(CallStdcall(kentry_NtQuerySymbolicLinkObject, {handle, record, 0}), kStatusSuccess);

  const uint32_t dir = OpenFolder("D:\\saves");
  EXPECT_EQ(CallStdcall(kentry_NtQuerySymbolicLinkObject, {dir, record, returned}),
            kStatusInvalidHandle);
}

}  // namespace
