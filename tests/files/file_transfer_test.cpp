// Reads and writes through NtReadFile, NtWriteFile, the scatter and gather
// forms and NtFlushBuffersFile, with their completion.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/files/file_export_test.h"

namespace {

using namespace files_test;
using namespace kernel;

// The letter at i is (i * 7 + i / 26) % 26: index 0 gives 'a', 1 gives 'h', and 26 gives 183 % 26
// = 1, so 'b'. Each run of 26 is shifted by one against the run before, and the text repeats only
// after 676 characters. Data taken from the wrong page or a nearby offset therefore compares
// unequal.
std::string Numbered(size_t size) {
  std::string s(size, 0);
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

class FileTransferTest : public FileExportTest {
 protected:
  // The image gets one file of 20000 bytes, which is four whole pages of 4096 and a fifth of 3616,
  // so a scatter read of it ends inside a page.
  void SetUp() override {
    FileExportTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("data/big.bin", Numbered(20000));
    MountGame(game);
  }

  // The content is put in the host folder first, so that the open through the guest path finds it.
  // The handle is returned because the next Create replaces handle_, and a test may hold two
  // files.
  uint32_t OpenHost(const std::string& name, const std::string& content) {
    WriteHost(E() / name, content);
    EXPECT_EQ(Create("\\Device\\Harddisk0\\Partition1\\" + name, kFileOpen), kStatusSuccess);
    return handle_;
  }

  // Takes the position straight from the file object, so checking it can't disturb the transfer
  // state under test.
  uint64_t Position(uint32_t handle) { return FileFromHandle(handle)->position; }
};

TEST_F(FileTransferTest, ShortReadThenEndOfFile) {
  const uint32_t h = OpenHost("f.bin", Numbered(100));
  const int64_t at60 = 60;
  // From offset 60 only 40 of the 100 bytes are left. The call returns pending although the status
  // block already holds success and the count of 40.
  EXPECT_EQ(Read(h, 100, &at60), kStatusPending);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 40u));
  EXPECT_EQ(BufferText(40), Numbered(100).substr(60));
  EXPECT_EQ(Position(h), 100u);
  // No offset is given, so the read starts at the position, 100, which is the end of the file.
  // Nothing can be moved, and that is reported as end of file with a count of 0.
  EXPECT_EQ(Read(h, 100), kStatusEndOfFile);
  EXPECT_EQ(Status(), std::make_pair(kStatusEndOfFile, 0u));
  // With no event, routine or status block the read reports plain success.
  const int64_t at0 = 0;
  EXPECT_EQ(Read(h, 10, &at0, 0, false), kStatusSuccess);
  // A read of zero bytes succeeds with a count of 0. The position of 10 checked below was left by
  // the read before it, so this one must not move it.
  EXPECT_EQ(Read(h, 0), kStatusPending);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 0u));
  EXPECT_EQ(Position(h), 10u);
}

TEST_F(FileTransferTest, NegativeOffsetReadsFromThePosition) {
  const uint32_t h = OpenHost("f.bin", "0123456789");
  EXPECT_EQ(Read(h, 3), kStatusPending);
  // The offset isn't counted back from the position: that would start at 3 - 2 = 1 and give "123".
  // The read carries on at 3 instead, giving "345", and leaves the position at 6.
  const int64_t minus_two = -2;
  EXPECT_EQ(Read(h, 3, &minus_two), kStatusPending);
  EXPECT_EQ(BufferText(3), "345");
  EXPECT_EQ(Position(h), 6u);
}

TEST_F(FileTransferTest, WritesExtendAndAreReadBack) {
  const uint32_t h = OpenHost("f.bin", "abc");
  const int64_t at5 = 5;
  // The file ends at 3 and the write starts at 5, so bytes 3 and 4 become zeros and the new length
  // and position are 5 + 2 = 7.
  EXPECT_EQ(Write(h, "XY", &at5), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 2u));
  EXPECT_EQ(Position(h), 7u);
  EXPECT_EQ(CallStdcall(kentry_NtFlushBuffersFile, {h, StatusBlock()}), kStatusSuccess);
  // The explicit length of 7 is needed: built from the literal alone, the expected string would
  // stop at the first zero byte and be just "abc".
  EXPECT_EQ(ReadHost(E() / "f.bin"), std::string("abc\0\0XY", 7));
  const int64_t at1 = 1;
  EXPECT_EQ(Read(h, 10, &at1), kStatusPending);
  // Ten bytes were asked for from offset 1, but only 7 - 1 = 6 exist.
  EXPECT_EQ(BufferText(6), std::string("bc\0\0XY", 6));
}

TEST_F(FileTransferTest, ScatterFillsEachPageAtItsOwnAddress) {
  const std::string data = Numbered(20000);
  const uint32_t h = OpenHost("f.bin", data);
  // Pages deliberately out of order in guest memory.
  const uint32_t pages[] = {Buffer() + 0x5000, Buffer() + 0x1000, Buffer() + 0x3000};
  // Each segment entry takes 8 bytes, though a guest address needs only 4. The pages are filled
  // with 0xEE so that a byte the transfer leaves alone can be told from one it writes.
  for (int i = 0; i < 3; ++i) {
    guest::Write64(Segments() + 8 * i, pages[i]);
    guest::Fill(pages[i], 0xEE, 4096);
  }
  const int64_t at0 = 0;
  // 10000 bytes are two full pages of 4096 and 1808 bytes of the third. The file's order follows
  // the segment list, not the addresses: the first 4096 bytes go to the highest page.
  EXPECT_EQ(Move(kentry_NtReadFileScatter, h, Segments(), 10000, &at0, 0, true), kStatusPending);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 10000u));
  for (int i = 0; i < 3; ++i) {
    const uint32_t n = i < 2 ? 4096 : 1808;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest::Host(pages[i])), n),
              data.substr(4096 * i, n))
        << i;
  }
  EXPECT_EQ(guest::Read8(pages[2] + 1808), 0xEE);  // nothing past the transfer

  // The same pages gathered back into another file.
  const uint32_t out = OpenHost("g.bin", "");
  EXPECT_EQ(Move(kentry_NtWriteFileGather, out, Segments(), 10000, &at0, 0, true), kStatusSuccess);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 10000u));
  // The handle is closed before the host file is compared; the earlier write test flushes at this
  // point instead.
  CloseHandle(out);
  EXPECT_EQ(ReadHost(E() / "g.bin"), data.substr(0, 10000));
}

TEST_F(FileTransferTest, DiscFilesReadFromTheImage) {
  ASSERT_EQ(Create("D:\\data\\big.bin", kFileOpen), kStatusSuccess);
  const int64_t at = 19990;
  // 19990 + 100 runs past the end at 20000, so 10 bytes arrive and the position stops at the end.
  // The next read without an offset then finds nothing.
  EXPECT_EQ(Read(handle_, 100, &at), kStatusPending);
  EXPECT_EQ(Status(), std::make_pair(kStatusSuccess, 10u));
  EXPECT_EQ(BufferText(10), Numbered(20000).substr(19990));
  EXPECT_EQ(Read(handle_, 100), kStatusEndOfFile);

  // The five targets lie 0x2000 apart, twice the page size, so a transfer that ran on from one
  // page into the next address would miss them. The last is at 0x8000 and receives the bytes from
  // 16384 on.
  for (int i = 0; i < 5; ++i) guest::Write64(Segments() + 8 * i, Buffer() + 0x2000 * i);
  const int64_t at0 = 0;
  EXPECT_EQ(Move(kentry_NtReadFileScatter, handle_, Segments(), 20000, &at0, 0, true),
            kStatusPending);
  EXPECT_EQ(Status().second, 20000u);
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(guest::Host(Buffer() + 0x8000)), 20000 - 16384),
      Numbered(20000).substr(16384));
}

// An open folder is refused in the same way on the hard disk and on the disc, and so are an
// unknown handle and a handle to an event.
TEST_F(FileTransferTest, HandlesThatCannotTransfer) {
  fs::create_directories(E() / "dir");
  ASSERT_EQ(Create("\\Device\\Harddisk0\\Partition1\\dir", kFileOpen), kStatusSuccess);
  EXPECT_EQ(Read(handle_, 4), kStatusInvalidHandle);
  ASSERT_EQ(Create("D:\\media", kFileOpen), kStatusSuccess);
  EXPECT_EQ(Read(handle_, 4), kStatusInvalidHandle);
  EXPECT_EQ(Read(0x7777, 4), kStatusInvalidHandle);
  const uint32_t event = NewHandle(std::make_shared<Object>(kEvent));
  EXPECT_EQ(Read(event, 4), kStatusInvalidHandle);
  // Both words of the status block read 0xDDDDDDDD after the refusals, where a finished read would
  // have left its status and count.
  EXPECT_EQ(Status(), std::make_pair(0xDDDDDDDDu, 0xDDDDDDDDu));
  // Flushing differs from reading: an unknown handle still gives success.
  EXPECT_EQ(CallStdcall(kentry_NtFlushBuffersFile, {0x7777, StatusBlock()}), kStatusSuccess);
}

TEST_F(FileTransferTest, CompletionSignalsTheEventTheFileAndQueuesTheRoutine) {
  const uint32_t h = OpenHost("f.bin", "data");
  auto event = std::make_shared<Object>(kEvent);
  event->manual_reset = true;
  const uint32_t event_handle = NewHandle(event);
  auto self = std::make_shared<Thread>();
  // The completion routine is queued on whichever thread is current during the call, so a bare
  // Thread is installed just around it. The routine's address, 0x12340, is queued and not run
  // here, so no code has to exist there.
  SetCurrent(self);
  ClearStatus();
  EXPECT_EQ(CallStdcall(kentry_NtReadFile,
                        {h, event_handle, 0x12340, 0x55, StatusBlock(), Buffer(), 4, 0}),
            kStatusPending);
  SetCurrent(nullptr);
  EXPECT_EQ(event->state, 1);
  EXPECT_EQ(FileFromHandle(h)->state, 1);
  ASSERT_EQ(self->apcs.size(), 1u);
  EXPECT_EQ(self->apcs[0].routine, 0x12340u);
  EXPECT_EQ(self->apcs[0].context, 0x55u);
  EXPECT_EQ(self->apcs[0].argument1, StatusBlock());
  EXPECT_EQ(self->apcs[0].argument2, 0u);
  // The file handle itself can be waited on once the transfer is done.
  EXPECT_EQ(Wait({FileFromHandle(h)}, false, 0, false), 0u);
}

// The threads share one handle, and so one position, but give an explicit offset each time. Each
// must get the bytes of its own offset, whatever the others do in between.
TEST_F(FileTransferTest, ConcurrentReadsOnOneHandleDoNotInterleave) {
  const std::string data = Numbered(64 * 1024);
  const uint32_t h = OpenHost("f.bin", data);
  std::vector<std::thread> threads;
  std::vector<int> bad(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread calls the transfer with a stack and buffer of its own.
      const uint32_t area = Scratch() + 0x40000 + 0x10000 * t;
      const uint32_t buffer = area + 0x1000, offset = area + 0x100, esp = area + 0x800;
      X86Context ctx{};
      ctx.esp = esp;
      for (int round = 0; round < 300; ++round) {
        // The offset stays below 60 KB, so 1024 bytes always fit in the 64 KB file and no read is
        // short. For thread 1 round 0 starts at 977 and round 1 at 5076.
        const uint32_t at = static_cast<uint32_t>((round * 4099 + t * 977) % (60 * 1024));
        guest::Write64(offset, at);
        // The first word stands in the return address slot and the handle follows as the first
        // argument. Event, routine, context and status block are all zero, which is why success is
        // expected below and not pending.
        const uint32_t args[] = {0, h, 0, 0, 0, 0, buffer, 1024, offset};
        for (int i = 0; i < 9; ++i) guest::Write32(esp + 4 * i, args[i]);
        if (Transfer(Args(ctx), false, 0) != kStatusSuccess ||
            std::string(reinterpret_cast<const char*>(guest::Host(buffer)), 1024) !=
                data.substr(at, 1024)) {
          // Each thread counts in its own element, so no lock is needed; the counts are compared
          // after the joins.
          ++bad[t];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
}

}  // namespace
