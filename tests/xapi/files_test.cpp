// The system library's file functions over the kernel's file exports, on a
// generated disc image (and the same game unpacked into a folder) with the
// hard disk beside it.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/last_error.h"
#include "tests/files/file_export_test.h"

namespace {

using files_test::FileExportTest;

// Access bits, creation choices and flags as CreateFile defines them; Open passes them on
// unchanged.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kOverlappedUnbuffered = 0x60000000;

// Steps of 7 visit all 26 letters before repeating, and each further row of 26 starts one letter
// on: byte 0 is 'a', byte 1 'h', byte 26 'b'. The pattern repeats only after 676 bytes, so data
// read from a wrong offset shows. A byte depends on its index alone, so a shorter string is a
// prefix of a longer one and can stand for part of the file.
std::string Numbered(size_t size) {
  std::string s(size, 0);
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

// Every test runs twice: the parameter is true for the game unpacked into a folder, false for the
// disc image.
class XapiFilesTest : public FileExportTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FileExportTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("sound/bank.bin", Numbered(20000));
    MountGame(game, GetParam());
  }

  // Each call overwrites the name before it, so only one guest name is valid at a time.
  uint32_t Name(const std::string& text) {
    WriteString(Scratch() + 0x40000, text);
    return Scratch() + 0x40000;
  }
  uint32_t Open(const std::string& name, uint32_t access = kGenericRead,
                uint32_t creation = kOpenExisting, uint32_t flags = 0) {
    return CallStdcall(sub_000DDED0, {Name(name), access, 1, 0, creation, flags, 0});
  }
  uint32_t LastError() { return CallStdcall(sub_000DF2A4); }
  uint32_t ReadBuffer() { return Scratch() + 0x20000; }
  uint32_t Overlapped() { return Scratch() + 0x41000; }
  uint32_t DoneWord() { return Scratch() + 0x41100; }
  std::string Data(uint32_t length) {
    return std::string(reinterpret_cast<const char*>(guest::Host(ReadBuffer())), length);
  }
  // The count word is filled with a marker first, so a count found afterwards was written by this
  // call. With no record the read goes from the file position; with one, from the record's offset.
  uint32_t Read(uint32_t handle, uint32_t count, uint32_t record = 0) {
    guest::Write32(DoneWord(), 0xDDDDDDDD);
    return CallStdcall(sub_000DEDFB, {handle, ReadBuffer(), count, DoneWord(), record});
  }
  // Clears all 20 bytes, so no status from an earlier read survives, then sets the low offset word
  // at +8. The high word stays 0.
  void PlaceOverlapped(uint32_t offset) {
    guest::Fill(Overlapped(), 0, 20);
    guest::Write32(Overlapped() + 8, offset);
  }
};

INSTANTIATE_TEST_SUITE_P(DiscAndFolder, XapiFilesTest, ::testing::Bool());

TEST_P(XapiFilesTest, OpensReadsSizesAndClosesAGameFile) {
  const uint32_t h = Open("d:/Sound/BANK.bin");
  ASSERT_NE(h, xapi::kInvalidHandle);
  guest::Write32(DoneWord() + 4, 0xDDDDDDDD);
  // The size's high half goes through the pointer; the marker there must become 0.
  EXPECT_EQ(CallStdcall(sub_000DF269, {h, DoneWord() + 4}), 20000u);
  EXPECT_EQ(guest::Read32(DoneWord() + 4), 0u);

  // Synchronous reads move the position; at the end a read succeeds with
  // nothing.
  EXPECT_EQ(Read(h, 100), 1u);
  EXPECT_EQ(guest::Read32(DoneWord()), 100u);
  EXPECT_EQ(Data(100), Numbered(100));
  EXPECT_EQ(Read(h, 50), 1u);
  EXPECT_EQ(Data(50), Numbered(150).substr(100));
  // Moving 0 bytes from the end (origin 2) returns the size and leaves the position there for the
  // empty read.
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, 0, 0, 2}), 20000u);
  EXPECT_EQ(Read(h, 10), 1u);
  EXPECT_EQ(guest::Read32(DoneWord()), 0u);

  EXPECT_EQ(CallStdcall(sub_000DDC5A, {h}), 1u);
  // The handle is gone after the first close, so a second close and a read both fail.
  EXPECT_EQ(CallStdcall(sub_000DDC5A, {h}), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorInvalidHandle);
  EXPECT_EQ(Read(h, 10), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorInvalidHandle);
}

TEST_P(XapiFilesTest, SeeksFromEachOrigin) {
  const uint32_t h = Open("D:\\sound\\bank.bin");
  ASSERT_NE(h, xapi::kInvalidHandle);
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, 1000, 0, 0}), 1000u);
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, 24, 0, 1}), 1024u);
  EXPECT_EQ(Read(h, 8), 1u);
  EXPECT_EQ(Data(8), Numbered(1032).substr(1024));
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, static_cast<uint32_t>(-3), 0, 2}), 19997u);
  // A high word of its own makes the distance 64 bits wide.
  guest::Write32(DoneWord() + 8, 0xFFFFFFFF);
  // With the high word, the distance is -7 in 64 bits: 19997 - 7 = 19990. The same word receives
  // the new position's high half, 0.
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, static_cast<uint32_t>(-7), DoneWord() + 8, 1}), 19990u);
  EXPECT_EQ(guest::Read32(DoneWord() + 8), 0u);
  // Before the start, or from no origin: refused, the position kept.
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, static_cast<uint32_t>(-30000), 0, 1}), 0xFFFFFFFFu);
  EXPECT_EQ(LastError(), 131u);
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, 0, 0, 3}), 0xFFFFFFFFu);
  EXPECT_EQ(LastError(), xapi::kErrorInvalidParameter);
  // Moving 0 from the current position reports it: both refused seeks left it at 19990.
  EXPECT_EQ(CallStdcall(sub_000DF042, {h, 0, 0, 1}), 19990u);
  EXPECT_EQ(CallStdcall(sub_000DDC5A, {h}), 1u);
}

TEST_P(XapiFilesTest, OverlappedReadsAnswerPendingUntilTheirResultIsFetched) {
  const uint32_t h =
      Open("D:\\sound\\bank.bin", kGenericRead, kOpenExisting, kOverlappedUnbuffered);
  ASSERT_NE(h, xapi::kInvalidHandle);
  PlaceOverlapped(4096);
  // The call returns 0 although the read was accepted; the last error tells pending from failure.
  EXPECT_EQ(Read(h, 2048, Overlapped()), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorIoPending);
  EXPECT_EQ(guest::Read32(DoneWord()), 0u);
  // The result can be fetched more than once, with or without waiting; zeroing the count each time
  // proves that each fetch writes it.
  for (const uint32_t wait : {0u, 1u}) {
    guest::Write32(DoneWord(), 0);
    EXPECT_EQ(CallStdcall(sub_000DF311, {h, Overlapped(), DoneWord(), wait}), 1u);
    EXPECT_EQ(guest::Read32(DoneWord()), 2048u);
  }
  EXPECT_EQ(Data(2048), Numbered(6144).substr(4096));

  // The last piece is short; past the end the read fails with end of file.
  PlaceOverlapped(18432);
  EXPECT_EQ(Read(h, 2048, Overlapped()), 0u);
  EXPECT_EQ(CallStdcall(sub_000DF311, {h, Overlapped(), DoneWord(), 1}), 1u);
  // Only 1568 bytes remain after offset 18432.
  EXPECT_EQ(guest::Read32(DoneWord()), 20000u - 18432u);
  PlaceOverlapped(20480);
  // Offset 20480 is 480 bytes past the end, so the error is end of file at once, not pending, and
  // fetching the result reports it again.
  EXPECT_EQ(Read(h, 2048, Overlapped()), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorHandleEof);
  EXPECT_EQ(CallStdcall(sub_000DF311, {h, Overlapped(), DoneWord(), 1}), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorHandleEof);

  // A record whose transfer is still running is incomplete without a wait.
  guest::Write32(Overlapped(), 0x103);
  // 0x103 is the kernel's pending status, put by hand in the record's first word.
  EXPECT_EQ(CallStdcall(sub_000DF311, {h, Overlapped(), DoneWord(), 0}), 0u);
  EXPECT_EQ(LastError(), xapi::kErrorIoIncomplete);
  EXPECT_EQ(CallStdcall(sub_000DDC5A, {h}), 1u);
}

TEST_P(XapiFilesTest, RefusalsSetTheLastError) {
  struct Case {
    const char* name;
    uint32_t access, creation, error;
  };
  // Errors 2, 3 and 5 are file not found, path not found and access denied; 9 is no creation
  // choice.
  const Case cases[] = {
      {"D:\\missing.bin", kGenericRead, kOpenExisting, 2},
      {"Q:\\x.bin", kGenericRead, kOpenExisting, 3},
      // The game stays read-only, on a disc image or in a folder.
      {"D:\\sound\\bank.bin", kGenericWrite, kCreateAlways, 5},
      {"D:\\new.bin", kGenericWrite, kOpenAlways, 5},
      {"D:\\sound\\bank.bin", kGenericRead, 9, xapi::kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(c.name, c.access, c.creation), xapi::kInvalidHandle);
    EXPECT_EQ(LastError(), c.error);
  }
  EXPECT_EQ(Open("D:\\" + std::string(300, 'a')), xapi::kInvalidHandle);
  EXPECT_EQ(LastError(), xapi::kErrorFilenameTooLong);
  EXPECT_EQ(CallStdcall(sub_000DF269, {0x12345, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(LastError(), xapi::kErrorInvalidHandle);
  // Create-always would have emptied the file had it not been refused, so the host's copy must
  // still hold data.
  const std::string game =
      files_test::ReadHost(GetParam() ? Game() / "sound" / "bank.bin" : scratch_ / "game.iso");
  EXPECT_FALSE(game.empty());
}

TEST_P(XapiFilesTest, HardDiskFilesAreCreatedAndReportedAsExisting) {
  const std::string name = "\\Device\\Harddisk0\\Partition1\\save.bin";
  const uint32_t first = Open(name, kGenericRead | kGenericWrite, kOpenAlways);
  ASSERT_NE(first, xapi::kInvalidHandle);
  EXPECT_EQ(LastError(), 0u);
  EXPECT_TRUE(std::filesystem::exists(E() / "save.bin"));
  const uint32_t second = Open(name, kGenericRead, kOpenAlways);
  ASSERT_NE(second, xapi::kInvalidHandle);
  // Open-always succeeds either way; only the last error tells an existing file from a new one,
  // which left 0.
  EXPECT_EQ(LastError(), xapi::kErrorAlreadyExists);
  EXPECT_EQ(CallStdcall(sub_000DF269, {second, 0}), 0u);
  EXPECT_EQ(CallStdcall(sub_000DDC5A, {first}), 1u);
  EXPECT_EQ(CallStdcall(sub_000DDC5A, {second}), 1u);
}

TEST_P(XapiFilesTest, TheLastErrorBelongsToItsThread) {
  EXPECT_EQ(Open("D:\\missing.bin"), xapi::kInvalidHandle);
  uint32_t other = 0xDDDDDDDD;
  // A new thread starts with error 0, not the 2 set here, and its 1234 must not reach this thread.
  // The join comes first, so both checks see the thread's work finished.
  std::thread([&] {
    other = xapi::LastError();
    xapi::SetLastError(1234);
  }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(LastError(), 2u);
}

}  // namespace
