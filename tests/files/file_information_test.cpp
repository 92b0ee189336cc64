// File and volume information, attribute queries by path and the control
// requests.
#include <gtest/gtest.h>

#include <chrono>

#include "runtime/kernel/files/file_object.h"
#include "tests/files/file_export_test.h"

namespace {

using namespace files_test;
using namespace kernel;

// 2020-01-01 00:00:00 UTC as a FILETIME.
constexpr uint64_t kNewYear2020 = 132223104000000000;
constexpr uint64_t kVolumeTime = 0x01D5C03669D3C000;

// Mounts the small game as a disc image and asks the information exports about files on it and on
// the hard disk. Query, Set and Volume each refill the status block and put their record in the
// shared buffer, which U64 and U32 then read by byte offset. Classes are passed as plain numbers,
// and the offsets checked are those of the guest's record for that class.
class FileInformationTest : public FileExportTest {
 protected:
  void SetUp() override {
    FileExportTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    // Must be set before MountGame, which writes the image from this builder.
    game.volume_time = kVolumeTime;
    MountGame(game);
  }

  // The time is set after the content, since writing would move it again, and before the open.
  // 1577836800 seconds since 1970 is the same moment as kNewYear2020: adding the 11644473600
  // seconds from 1601 to 1970 and multiplying by 10^7 gives that constant. A failed open is
  // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
  uint32_t OpenHost(const std::string& name, const std::string& content) {
    WriteHost(E() / name, content);
    const std::chrono::sys_seconds new_year{std::chrono::seconds{1577836800}};
    fs::last_write_time(E() / name, std::chrono::time_point_cast<fs::file_time_type::duration>(
                                        std::chrono::file_clock::from_sys(new_year)));
    EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\" + name, kFileOpen), kStatusSuccess);
    return handle_;
  }

  uint32_t Query(uint32_t handle, uint32_t cls, uint32_t length = 64) {
    ClearStatus();
    // The fill covers 128 bytes while the usual length is 64, so a test can see both what was
    // cleared inside the length and what was left alone past it.
    guest::Fill(Buffer(), 0xEE, 128);
    return CallStdcall(kentry_NtQueryInformationFile,
                       {handle, StatusBlock(), Buffer(), length, cls});
  }
  // Eight bytes go in whatever the class. Guest memory is little-endian, so a class that reads a
  // single byte finds the low one: a value of 1 puts 1 in the first byte.
  uint32_t Set(uint32_t handle, uint32_t cls, uint64_t value) {
    ClearStatus();
    guest::Write64(Buffer(), value);
    return CallStdcall(kentry_NtSetInformationFile, {handle, StatusBlock(), Buffer(), 8, cls});
  }
  // The handle is 0, so these answers cannot depend on an open file.
  uint32_t Volume(uint32_t cls, uint32_t length = 64) {
    ClearStatus();
    guest::Fill(Buffer(), 0xEE, 128);
    return CallStdcall(kentry_NtQueryVolumeInformationFile,
                       {0, StatusBlock(), Buffer(), length, cls});
  }
  uint64_t U64(uint32_t offset) { return guest::Read64(Buffer() + offset); }
  uint32_t U32(uint32_t offset) { return guest::Read32(Buffer() + offset); }
};

TEST_F(FileInformationTest, StandardAndBasicRecordsOfAHostFile) {
  const uint32_t h = OpenHost("f.bin", std::string(5000, 'x'));
  EXPECT_EQ(Query(h, 5), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 24u));
  // The allocation is rounded up to a multiple of 4096: 5000 bytes take two units, 8192.
  EXPECT_EQ(U64(0), 8192u);
  EXPECT_EQ(U64(8), 5000u);
  EXPECT_EQ(U32(16), 1u);
  EXPECT_EQ(guest::Read8(Buffer() + 20), 0);
  EXPECT_EQ(guest::Read8(Buffer() + 21), 0);
  EXPECT_EQ(guest::Read8(Buffer() + 63), 0);  // the whole given length is cleared

  EXPECT_EQ(Query(h, 4), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 40u));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U64(8 * i), kNewYear2020) << i;
  EXPECT_EQ(U32(32), 0x80u);

  // Class 34 joins the two records above: the four times from offset 0, then the allocation at 32,
  // the size at 40 and the attributes at 48.
  EXPECT_EQ(Query(h, 34), kStatusSuccess);
  EXPECT_EQ(Status().second, 56u);
  EXPECT_EQ(U64(16), kNewYear2020);
  EXPECT_EQ(U64(32), 8192u);
  EXPECT_EQ(U64(40), 5000u);
  EXPECT_EQ(U32(48), 0x80u);
}

TEST_F(FileInformationTest, SizeIncludesWritesStillBuffered) {
  const uint32_t h = OpenHost("f.bin", "");
  EXPECT_EQ(Write(h, std::string(300, 'w')), kStatusSuccess);
  EXPECT_EQ(Query(h, 5), kStatusSuccess);
  // The file was empty on the host and the handle is still open, so the 300 bytes must be counted
  // from what was written through it; they round up to one unit of 4096.
  EXPECT_EQ(U64(8), 300u);
  EXPECT_EQ(U64(0), 4096u);
}

TEST_F(FileInformationTest, DiscObjectsReportTheVolumeTime) {
  ASSERT_EQ(Create("D:\\media\\intro.xmv", kFileOpen), kStatusSuccess);
  EXPECT_EQ(Query(handle_, 34), kStatusSuccess);
  EXPECT_EQ(U64(0), kVolumeTime);
  EXPECT_EQ(U64(24), kVolumeTime);
  EXPECT_EQ(U64(32), 8192u);
  EXPECT_EQ(U64(40), 5000u);
  EXPECT_EQ(U32(48), 0x80u);
  EXPECT_EQ(U32(52), 0u);  // cleared with the rest of the given length
  ASSERT_EQ(Create("D:\\media", kFileOpen), kStatusSuccess);
  EXPECT_EQ(Query(handle_, 5), kStatusSuccess);
  // A folder has no size of its own, and the byte at 21, which was 0 for a file, is 1.
  EXPECT_EQ(U64(0), 0u);
  EXPECT_EQ(U64(8), 0u);
  EXPECT_EQ(guest::Read8(Buffer() + 21), 1);
}

TEST_F(FileInformationTest, PositionModeAndAlignmentClasses) {
  const uint32_t h = OpenHost("f.bin", "0123456789");
  // A read answers kStatusPending even though its bytes and the new position can be checked
  // straight away; the tests expect kStatusSuccess from a write.
  EXPECT_EQ(Read(h, 4), kStatusPending);
  EXPECT_EQ(Query(h, 14), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 8u));
  EXPECT_EQ(U64(0), 4u);
  // The next read must start where this puts it: position 7 of the ten digits gives "78", not the
  // "45" that would follow the first read.
  EXPECT_EQ(Set(h, 14, 7), kStatusSuccess);
  EXPECT_EQ(Read(h, 2), kStatusPending);
  EXPECT_EQ(BufferText(2), "78");
  for (uint32_t cls : {16u, 22u}) {
    EXPECT_EQ(Query(h, cls, 4), kStatusSuccess);
    EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 4u));
    EXPECT_EQ(U32(0), 0u);
  }
}

// A class not served still finds its buffer's length bytes cleared, and
// no status block.
TEST_F(FileInformationTest, UnservedClassesClearTheBuffer) {
  const uint32_t h = OpenHost("f.bin", "x");
  for (const bool volume : {false, true}) {
    SCOPED_TRACE(volume ? "volume" : "file");
    // Just one of the two calls runs for each round. With a length of 40 the bytes 0 to 39 are
    // cleared, so the word at 32 is the last one zeroed and the one at 40 still holds the fill.
    EXPECT_EQ(volume ? Volume(4, 40) : Query(h, 9, 40), kStatusInvalidParameter);
    EXPECT_EQ(U64(0), 0u);
    EXPECT_EQ(U64(32), 0u);
    EXPECT_EQ(U32(40), 0xEEEEEEEEu);
    EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));
  }
}

TEST_F(FileInformationTest, RefusedQueriesWriteNothing) {
  const uint32_t h = OpenHost("f.bin", "x");
  EXPECT_EQ(Query(0x7777, 5), kStatusInvalidHandle);
  // A buffer shorter than the class's record gets no partial record.
  EXPECT_EQ(Query(h, 5, 23), kStatusBufferTooSmall);
  // One byte short of the 56-byte record, as 23 was of the 24-byte one. Query refills the buffer,
  // so the checks below look at what this call left.
  EXPECT_EQ(Query(h, 34, 55), kStatusBufferTooSmall);
  EXPECT_EQ(U32(0), 0xEEEEEEEEu);
  EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));
  EXPECT_EQ(Set(h, 9, 0), kStatusInvalidParameter);
  EXPECT_EQ(Set(0x7777, 14, 0), kStatusInvalidHandle);
  EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));
}

TEST_F(FileInformationTest, EndOfFileAndAllocationResize) {
  const uint32_t h = OpenHost("f.bin", std::string(100, 'x'));
  EXPECT_EQ(Set(h, 19, 500), kStatusSuccess);  // allocation never grows the file
  EXPECT_EQ(fs::file_size(E() / "f.bin"), 100u);
  // The allocation does cut a file that is longer than it, here from 100 bytes to 60.
  EXPECT_EQ(Set(h, 19, 60), kStatusSuccess);
  EXPECT_EQ(fs::file_size(E() / "f.bin"), 60u);
  // Setting the end of file works both ways: it grows the file to 200 bytes, then empties it.
  EXPECT_EQ(Set(h, 20, 200), kStatusSuccess);
  EXPECT_EQ(fs::file_size(E() / "f.bin"), 200u);
  EXPECT_EQ(Set(h, 20, 0), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 0u));
  EXPECT_EQ(fs::file_size(E() / "f.bin"), 0u);
}

TEST_F(FileInformationTest, DispositionDeletesOnClose) {
  const uint32_t h = OpenHost("f.bin", "x");
  EXPECT_EQ(Set(h, 13, 1), kStatusSuccess);
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(E() / "f.bin"));

  // This file asks for deletion when it is opened, so the value 0 set below has to cancel an
  // option rather than an earlier class 13 call.
  ASSERT_EQ(Create("\\Device\\Harddisk0\\Partition1\\g.bin", kFileCreate, kFileDeleteOnClose),
            kStatusSuccess);
  EXPECT_EQ(Set(handle_, 13, 0), kStatusSuccess);  // changed its mind
  CloseHandle(handle_);
  EXPECT_TRUE(fs::exists(E() / "g.bin"));
}

TEST_F(FileInformationTest, RenameReplacesAnExistingFile) {
  WriteHost(E() / "b.sav", "old b");
  const uint32_t h = OpenHost("a.sav", "a");
  // Overwrites the single byte at position 0, so finding "A" under the new name shows both that
  // the write reached the file and that the old b.sav is gone.
  EXPECT_EQ(Write(h, "A"), kStatusSuccess);  // buffered until the rename
  // The record is 16 bytes: a byte set to 1 to allow replacing, a root of 0 at offset 4 and the
  // name record at 8. The characters sit at 0x100, outside the length passed, and are reached
  // through the name record's pointer.
  auto rename = [&](const std::string& to) {
    ClearStatus();
    guest::Write8(Buffer(), 1);
    guest::Write32(Buffer() + 4, 0);
    PutAnsi(Buffer() + 8, Buffer() + 0x100, to);
    return CallStdcall(kentry_NtSetInformationFile, {h, StatusBlock(), Buffer(), 16, 10});
  };
  EXPECT_EQ(rename("\\Device\\Harddisk0\\Partition1\\b.sav"), kStatusSuccess);
  EXPECT_FALSE(fs::exists(E() / "a.sav"));
  EXPECT_EQ(ReadHost(E() / "b.sav"), "A");
  // The open object follows the file to its new path, which is why the same handle can be used for
  // the renames below.
  EXPECT_EQ(FileFromHandle(h)->host_path, E() / "b.sav");
  EXPECT_EQ(rename("D:\\x.sav"), kStatusObjectPathNotFound);
  EXPECT_EQ(rename("Q:\\x.sav"), kStatusObjectPathNotFound);
  // The drive is mapped but the target's folder is missing, and that gives a different status from
  // a target on the disc or on an unmapped drive.
  EXPECT_EQ(rename("\\Device\\Harddisk0\\Partition1\\no\\such\\x.sav"), kStatusAccessDenied);
  EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));
}

TEST_F(FileInformationTest, DiscFilesAcceptOnlyBasicAndPosition) {
  ASSERT_EQ(Create("D:\\default.xbe", kFileOpen), kStatusSuccess);
  EXPECT_EQ(Set(handle_, 4, 0), kStatusSuccess);
  // Position 3 of "XBEH and more" is the last letter of the first word, so three bytes read "H a".
  EXPECT_EQ(Set(handle_, 14, 3), kStatusSuccess);
  EXPECT_EQ(Read(handle_, 3), kStatusPending);
  EXPECT_EQ(BufferText(3), "H a");
  // The disc's refusal comes before the class is looked at: 9 is an invalid parameter on a host
  // file but is denied here like the rest.
  for (uint32_t cls : {10u, 13u, 19u, 20u, 9u})
    EXPECT_EQ(Set(handle_, cls, 0), kStatusAccessDenied) << cls;
}

TEST_F(FileInformationTest, EveryVolumeIsTheSameFatxVolume) {
  EXPECT_EQ(Volume(5), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 16u));
  EXPECT_EQ(U32(0), 0u);
  EXPECT_EQ(U32(4), 42u);
  // The label's length in bytes, 4, comes just before its characters at offset 12, which makes the
  // 16 bytes reported.
  EXPECT_EQ(U32(8), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::Host(Buffer() + 12)), 4), "FATX");

  EXPECT_EQ(Volume(1), kStatusSuccess);
  EXPECT_EQ(Status().second, 24u);
  EXPECT_EQ(U64(0), 0u);
  EXPECT_EQ(U32(8), 0x12345678u);
  EXPECT_EQ(Volume(3), kStatusSuccess);
  // Units in total, then units free. A unit is 32 sectors of 512 bytes, 16384 bytes, so 0x100000
  // units make 16 GiB and 0x80000 make 8 GiB.
  EXPECT_EQ(U64(0), 0x100000u);
  EXPECT_EQ(U64(8), 0x80000u);
  EXPECT_EQ(U32(16), 32u);
  EXPECT_EQ(U32(20), 512u);
  EXPECT_EQ(Volume(7), kStatusSuccess);
  EXPECT_EQ(Status().second, 32u);
  EXPECT_EQ(U64(16), 0x80000u);
  EXPECT_EQ(U32(24), 32u);
  EXPECT_EQ(U32(28), 512u);

  EXPECT_EQ(Volume(4), kStatusInvalidParameter);
  // A known class with a short buffer is refused before anything is cleared, unlike the class 4
  // query above, whose buffer is cleared although it is not served.
  EXPECT_EQ(Volume(7, 31), kStatusBufferTooSmall);
  EXPECT_EQ(U32(0), 0xEEEEEEEEu);
}

TEST_F(FileInformationTest, FullAttributesByPath) {
  WriteHost(E() / "Save.dat", std::string(10, 's'));
  auto query = [&](const std::string& name) {
    guest::Fill(Buffer(), 0xEE, 64);
    return CallStdcall(kentry_NtQueryFullAttributesFile, {Attributes(name), Buffer()});
  };
  EXPECT_EQ(query("\\Device\\Harddisk0\\Partition1\\save.DAT"), kStatusSuccess);
  EXPECT_EQ(U64(40), 10u);
  EXPECT_EQ(U64(32), 4096u);
  EXPECT_EQ(U32(48), 0x80u);
  // This export is given no length, so it writes its record up to offset 52 and does not clear
  // beyond it, as the class 34 query does.
  EXPECT_EQ(U32(52), 0xEEEEEEEEu);
  EXPECT_EQ(query("\\Device\\Harddisk0\\Partition1"), kStatusSuccess);
  EXPECT_EQ(U32(48), 0x10u);
  EXPECT_EQ(query("D:\\default.xbe"), kStatusSuccess);
  EXPECT_EQ(U64(8), kVolumeTime);
  EXPECT_EQ(U64(40), 13u);
  EXPECT_EQ(query("D:\\missing"), kStatusObjectNameNotFound);
  EXPECT_EQ(query("\\Device\\Harddisk0\\Partition1\\missing"), kStatusObjectNameNotFound);
  // An unmapped drive answers here just as a missing name does, while opening a path on it gives
  // kStatusObjectPathNotFound.
  EXPECT_EQ(query("Q:\\x"), kStatusObjectNameNotFound);
}

TEST_F(FileInformationTest, ControlRequests) {
  // Both control exports take the same ten arguments, so one helper serves them. The handle is 0,
  // and no input buffer is passed.
  auto control = [&](X86Function fn, uint32_t code, uint32_t output, uint32_t length) {
    ClearStatus();
    guest::Fill(Buffer(), 0xEE, 64);
    return CallStdcall(fn, {0, 0, 0, 0, StatusBlock(), code, 0, 0, output, length});
  };
  EXPECT_EQ(control(kentry_NtDeviceIoControlFile, 0x70000, Buffer(), 32), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 32u));
  EXPECT_EQ(U64(0), 1000u);
  EXPECT_EQ(U32(8), 12u);
  EXPECT_EQ(U32(12), 255u);
  EXPECT_EQ(U32(16), 63u);
  EXPECT_EQ(U32(20), 512u);
  // The geometry takes 24 bytes; the rest of the 32 given is cleared, and the word after them
  // keeps the fill.
  EXPECT_EQ(U32(24), 0u);
  EXPECT_EQ(U32(32), 0xEEEEEEEEu);
  EXPECT_EQ(control(kentry_NtDeviceIoControlFile, 0x70000, Buffer(), 20), kStatusSuccess);
  EXPECT_EQ(U64(0), 0u);  // too short for the geometry: only cleared
  EXPECT_EQ(control(kentry_NtDeviceIoControlFile, 0x2D1400, Buffer(), 8), kStatusSuccess);
  EXPECT_EQ(U64(0), 0u);
  EXPECT_EQ(U32(8), 0xEEEEEEEEu);
  // This request succeeds without touching the output and reports 0 bytes, where the device
  // requests above clear what they were given.
  EXPECT_EQ(control(kentry_NtFsControlFile, 0x90018, Buffer(), 8), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 0u));
  EXPECT_EQ(U32(0), 0xEEEEEEEEu);
}

}  // namespace
