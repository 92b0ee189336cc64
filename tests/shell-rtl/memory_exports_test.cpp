// The memory exports over the guest address space.
#include "runtime/kernel/memory.h"
#include "runtime/kernel/running_image.h"
#include "tests/shell-rtl/export_test.h"

namespace shell_rtl {
namespace {

using MemoryExports = ExportTest;

TEST_F(MemoryExports, AllocateVirtualWritesBackOnlyOnSuccess) {
  const uint32_t base = Alloc(4), size = Alloc(4);
  // The size is rounded up to whole pages: 0x12345 needs 0x13 pages of 4096 bytes, which is
  // 0x13000.
  guest::Write32(size, 0x12345);
  EXPECT_EQ(Stdcall(184, {base, 0, size, mem::MEM_RESERVE | mem::MEM_COMMIT, 4}), 0u);
  const uint32_t got = guest::Read32(base);
  EXPECT_NE(got, 0u);
  EXPECT_EQ(got % mem::kUnit, 0u);
  EXPECT_GE(guest::Read32(size), 0x13000u);
  EXPECT_EQ(guest::Read32(size) % mem::kPageSize, 0u);
  // Offset 0x12000 is the start of the last page that the rounded size must cover.
  EXPECT_EQ(Stdcall(174, {got + 0x12000}), 1u);  // MmIsAddressValid

  uint32_t region[7];
  EXPECT_EQ(Stdcall(217, {got + 0x1234, Alloc(28)}), 0u);
  // An address this high is refused with a status instead of being described.
  EXPECT_EQ(Stdcall(217, {0xFFFFF000, Alloc(28)}), 0xC000000Du);
  const uint32_t info = Alloc(28);
  Stdcall(217, {got + 0x1234, info});
  guest::ReadBytes(info, region, sizeof region);
  // The query rounds the address down to its page, so 0x1234 becomes 0x1000, while the second word
  // gives the start of the whole allocation.
  EXPECT_EQ(region[0], got + 0x1000);
  EXPECT_EQ(region[1], got);

  // A second reservation at the same place fails and leaves both values.
  guest::Write32(base, got);
  guest::Write32(size, 0x1000);
  EXPECT_NE(Stdcall(184, {base, 0, size, mem::MEM_RESERVE, 4}), 0u);
  EXPECT_EQ(guest::Read32(base), got);
  EXPECT_EQ(guest::Read32(size), 0x1000u);

  // A size of zero releases the whole reservation. The base still holds the right address because
  // the failed call above left it alone.
  guest::Write32(size, 0);
  EXPECT_EQ(Stdcall(199, {base, size, mem::MEM_RELEASE}), 0u);
  EXPECT_EQ(Stdcall(174, {got}), 0u);
}

TEST_F(MemoryExports, SystemPoolAndContiguousBlocks) {
  const uint32_t page = Stdcall(167, {100, 4});
  EXPECT_NE(page, 0u);
  EXPECT_EQ(page % 4096, 0u);
  // The result equals the size passed in, not the 100 bytes asked for at allocation.
  EXPECT_EQ(Stdcall(172, {page, 0x2000}), 0x2000u);
  const uint32_t pool = Stdcall(14, {24});
  EXPECT_NE(pool, 0u);
  EXPECT_EQ(pool % 16, 0u);
  EXPECT_GE(Stdcall(23, {pool}), 24u);
  EXPECT_EQ(Stdcall(17, {pool}), 0u);
  EXPECT_EQ(Stdcall(15, {24, 0x41424344}) % 16, 0u);

  // The fourth argument is the alignment, checked on the next line; the first is the size that the
  // later query must return.
  const uint32_t contiguous = Stdcall(166, {0x3000, 0, 0xFFFFFFFF, 0x10000, 4});
  EXPECT_EQ(contiguous % 0x10000, 0u);
  EXPECT_EQ(Stdcall(180, {contiguous}), 0x3000u);
  // The physical address is the distance of the block from the start of its view.
  EXPECT_EQ(Stdcall(173, {contiguous}), contiguous - mem::kPhysicalView1);
  EXPECT_EQ(Stdcall(171, {contiguous}), 0u);
  EXPECT_NE(Stdcall(165, {0x1000}), 0u);

  // The result is the upper end of the stack, so the highest usable word lies at top - 4. Freeing
  // takes both ends, the upper one first.
  const uint32_t top = Stdcall(169, {0x4000, 0});
  EXPECT_NE(top, 0u);
  EXPECT_EQ(Stdcall(174, {top - 4}), 1u);
  EXPECT_EQ(Stdcall(170, {top, top - 0x4000}), 0u);
}

TEST_F(MemoryExports, ClaimGpuInstanceMemory) {
  const uint32_t extra = Alloc(4);
  // The 77 makes sure that the zero read back was written by the call.
  guest::Write32(extra, 77);
  // The call returns the end of the claimed block, so its start is end - 0x5000.
  const uint32_t end = Stdcall(168, {0x5000, extra});
  EXPECT_EQ(guest::Read32(extra), 0u);
  EXPECT_EQ((end - 0x5000) % 4096, 0u);
  EXPECT_EQ(Stdcall(180, {end - 0x5000}), 0x5000u);
  // More than the 64 MB of physical memory cannot be claimed: the result
  // must say so rather than point past nothing.
  EXPECT_EQ(Stdcall(168, {0x8000000, 0}), 0u);
}

TEST_F(MemoryExports, QueryStatisticsChecksTheLength) {
  const uint32_t record = Alloc(36);
  // One byte short of the 36 the record needs: the call is refused and the following field stays
  // zero.
  guest::Write32(record, 35);
  EXPECT_EQ(Stdcall(181, {record}), 0xC000000Du);
  EXPECT_EQ(guest::Read32(record + 4), 0u);
  guest::Write32(record, 36);
  EXPECT_EQ(Stdcall(181, {record}), 0u);
  EXPECT_EQ(guest::Read32(record), 36u);
  // 16384 pages of 4096 bytes make 64 MB.
  EXPECT_EQ(guest::Read32(record + 4), 16384u);
  EXPECT_GT(guest::Read32(record + 12), 0u);  // the scratch area and the stack
  EXPECT_EQ(guest::Read32(record + 12), guest::Read32(record + 16));
  EXPECT_EQ(guest::Read32(record + 20), 0u);
}

// Gives the section exports a made-up executable of 0x3000 patterned bytes to load from.
// kernel::g_image points into the fixture itself, so TearDown has to clear it before image_ is
// destroyed.
class SectionExports : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    image_.bytes.assign(0x3000, 0);
    // The low byte of i * 7 takes 256 different values before it repeats, so a copy from a
    // slightly wrong offset shows: byte 0x1001 is 7 and byte 0x1FFF is 0xF9.
    for (size_t i = 0; i < image_.bytes.size(); ++i) image_.bytes[i] = static_cast<uint8_t>(i * 7);
    kernel::g_image = &image_;
  }
  void TearDown() override { kernel::g_image = nullptr; }
  // Fills the first seven words of a section header. The last of them, at offset 24, is the load
  // count that Count reads, and it starts at zero.
  uint32_t Header(uint32_t address, uint32_t size, uint32_t offset, uint32_t raw) {
    const uint32_t h = Alloc(56);
    WriteTable(h, {0, address, size, offset, raw, Text("XSECT"), 0});
    return h;
  }
  static uint32_t Count(uint32_t header) { return guest::Read32(header + 24); }

  xbe::Image image_;
};

TEST_F(SectionExports, LoadTwiceUnloadTwiceKeepsTheData) {
  const uint32_t at = 0x7F000000;  // a fresh, uncommitted place in user space
  // The section is 0x1800 bytes long but has 0x1000 in the file, so its last 0x800 bytes have no
  // data behind them.
  const uint32_t h = Header(at, 0x1800, 0x1000, 0x1000);
  EXPECT_EQ(Stdcall(327, {h}), 0u);
  EXPECT_EQ(Count(h), 1u);
  EXPECT_EQ(guest::Read8(at + 1), image_.bytes[0x1001]);
  EXPECT_EQ(guest::Read8(at + 0xFFF), image_.bytes[0x1FFF]);
  EXPECT_EQ(guest::Read8(at + 0x1000), 0);  // beyond the raw data: zeros
  guest::Write8(at, 0xAA);
  EXPECT_EQ(Stdcall(327, {h}), 0u);  // already loaded: only counted
  EXPECT_EQ(Count(h), 2u);
  EXPECT_EQ(guest::Read8(at), 0xAA);
  EXPECT_EQ(Stdcall(328, {h}), 0u);
  EXPECT_EQ(Stdcall(328, {h}), 0u);
  EXPECT_EQ(Count(h), 0u);
  // The count has reached zero, yet the memory stays readable and keeps the guest's byte.
  EXPECT_EQ(guest::Read8(at), 0xAA);
  // An unload at count zero is refused, so the count cannot drop below it.
  EXPECT_EQ(Stdcall(328, {h}), 0xC000000Du);
  EXPECT_EQ(Stdcall(327, {h}), 0u);  // a reload discards what the guest wrote
  EXPECT_EQ(guest::Read8(at), image_.bytes[0x1000]);
}

TEST_F(SectionExports, RawDataOutsideTheFileLoadsAsZeros) {
  const uint32_t at = 0x7F100000;
  // The place is committed beforehand because Fill writes to it before any section is loaded
  // there.
  ASSERT_TRUE(mem::Commit(at, 0x1000));
  // The first range ends at 0x3800, past the 0x3000 bytes of the image. The second ends at 0x1000
  // once wrapped, which a 32-bit check would take for a range inside the file.
  for (auto [offset, raw] : {std::pair<uint32_t, uint32_t>{0x2800, 0x1000},
                             {0xFFFFF000, 0x2000}}) {  // the second wraps in 32 bits
    const uint32_t h = Header(at, 0x800, offset, raw);
    // The 0x55 bytes prove that the load writes zeros and does not just leave the memory as it
    // was.
    guest::Fill(at, 0x55, 4);
    EXPECT_EQ(Stdcall(327, {h}), 0u);
    EXPECT_EQ(guest::Read32(at), 0u);
    EXPECT_EQ(Count(h), 1u);
  }
  kernel::g_image = nullptr;  // no executable kept: zeros as well
  const uint32_t h = Header(at, 0x800, 0, 0x100);
  guest::Fill(at, 0x55, 4);
  Stdcall(327, {h});
  EXPECT_EQ(guest::Read32(at), 0u);
}

}  // namespace
}  // namespace shell_rtl
