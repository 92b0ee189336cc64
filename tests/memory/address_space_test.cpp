// The guest window and user virtual memory.
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/kernel/memory.h"
#include "runtime/platform/virtual_memory.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace mem;

class AddressSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    logx::Init(::testing::TempDir(), "address-space-" + std::to_string(::getpid()), false);
    harness::EnsureGuestSpace();
    std::lock_guard lock(g_lock);
    for (auto& [start, r] : g_reserved) before_.insert(start);
  }
  // Reservations are process-wide; release what this test made so the next
  // one sees the user range (and the usage counts) as it found them.
  void TearDown() override {
    std::vector<uint32_t> made;
    {
      std::lock_guard lock(g_lock);
      for (auto& [start, r] : g_reserved)
        if (!before_.count(start)) made.push_back(start);
    }
    for (uint32_t start : made) {
      uint32_t base = start, size = 0;
      EXPECT_EQ(FreeVirtual(base, size, MEM_RELEASE), 0u);
    }
  }
  std::set<uint32_t> before_;
};

// Other threads are already running when the game boots (the window, input
// and sound), and their allocations must not keep the space from being made:
// where the host builds it in steps, another allocation may land in a step's
// gap, and the space is then made again.
TEST(GuestSpace, IsMadeWhileOtherThreadsAllocate) {
  harness::InFreshProcess([] {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&stop] {
        while (!stop) {
          // Large blocks, mapped on their own, fit only in the largest gaps.
          auto block = std::make_unique<char[]>(size_t{1} << 28);
          block[0] = 1;
        }
      });
    }
    const bool made = Init();
    stop = true;
    for (auto& t : threads) t.join();
    ASSERT_TRUE(made);
    uint8_t* const base = Base();
    base[0x80000004] = 0x5A;
    EXPECT_EQ(base[0xF0000004], 0x5A);
  });
}

// On Windows the program's image lies at 0x140000000, inside the first
// usual places: the space must still be found at a fixed place beyond them,
// not left to wherever the system chooses.
TEST(GuestSpace, IsMadeBeyondTheUsualPlacesWhenTheyAreTaken) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory covers every fixed place";
#else
  harness::InFreshProcess([] {
    constexpr uint64_t kFourGb = 0x100000000ull;
    for (uint64_t at = kFourGb; at < 4 * kFourGb; at += kFourGb)
      platform::Reserve(reinterpret_cast<void*>(at), kFourGb);  // taken already is as good
    ASSERT_TRUE(Init());
    const auto base = reinterpret_cast<uint64_t>(Base());
    EXPECT_GE(base, 4 * kFourGb);
    EXPECT_LT(base, 0x8000000000ull);
    EXPECT_EQ(base % kFourGb, 0u);
  });
#endif
}

TEST_F(AddressSpace, PhysicalMemoryIsSeenAtBothViews) {
  guest::Write32(0x80000000 + 0x1234, 0xCAFEF00D);
  EXPECT_EQ(guest::Read32(0xF0000000 + 0x1234), 0xCAFEF00Du);
  guest::Write8(0xF3FFFFFF, 0x5A);
  EXPECT_EQ(guest::Read8(0x83FFFFFF), 0x5A);
  EXPECT_TRUE(IsCommitted(0x80000000));
  EXPECT_TRUE(IsCommitted(0xF3FFFFFF));
  EXPECT_TRUE(Commit(0x80001000, 0x1000));
  EXPECT_FALSE(IsCommitted(0x84000000));
  EXPECT_EQ(Init(), true);  // a second call keeps the window
  EXPECT_EQ(Base(), kernel::g_base);
}

// A range is committed only when every page it touches is: the first and
// last bytes decide as much as the middle.
TEST_F(AddressSpace, ARangeIsCommittedOnlyWhenEveryPageItTouchesIs) {
  uint32_t base = 0, size = 0x2000;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_RESERVE, PAGE_READWRITE), 0u);
  ASSERT_TRUE(Commit(base, 0x1000));  // the first page only
  struct Case {
    uint32_t address, size;
    bool committed;
  } const cases[] = {
      {base, 0x1000, true},               // the committed page whole
      {base + 0xFFF, 1, true},            // its last byte
      {base + 0xFFF, 2, false},           // into the next page
      {base + 0x1000, 0, true},           // an empty range
      {base + 0x1800, 4, false},          // inside the uncommitted page
      {0x80000000, kPhysicalSize, true},  // the physical window
      {0xFFFFF000, 0x2000, false},        // past 4 GB
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRangeCommitted(c.address, c.size), c.committed)
        << std::hex << c.address << "+" << c.size;
}

TEST_F(AddressSpace, PhysicalAndVirtualAddressConversions) {
  EXPECT_EQ(PhysicalFromVirtual(0xF0000000 + 0x1234), 0x1234u);
  EXPECT_EQ(PhysicalFromVirtual(0x80000000 + 0x55), 0x55u);
  EXPECT_EQ(PhysicalFromVirtual(0x10000), 0x10000u);
  EXPECT_EQ(VirtualFromPhysical(0x1234), 0x80001234u);
  EXPECT_EQ(VirtualFromPhysical(0x4000000), 0x4000000u);
}

TEST_F(AddressSpace, CommitPastTheTopOfTheWindowFails) {
  // The window's last page stays committed for the process.
  harness::InFreshProcess([] {
    EXPECT_FALSE(Commit(0xFFFFF000, 0x2000));
    EXPECT_FALSE(IsCommitted(0xFFFFF000));
    EXPECT_NE(harness::LogText().find("error: memory: commit FFFFF000+2000 failed"),
              std::string::npos);
    EXPECT_TRUE(Commit(0xFFFFF000, 0x1000));  // the last page itself is fine
    guest::Write8(0xFFFFFFFF, 1);
  });
}

TEST_F(AddressSpace, ReserveRoundsToWholeUnits) {
  uint32_t base = 0x12345, size = 1;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_RESERVE, PAGE_READWRITE), 0u);
  EXPECT_EQ(base, 0x10000u);
  EXPECT_EQ(size, 0x10000u);
  EXPECT_FALSE(IsCommitted(0x10000));
  // The same range again conflicts.
  uint32_t again = 0x10000, again_size = 0x1000;
  EXPECT_EQ(AllocateVirtual(again, again_size, MEM_RESERVE, PAGE_READWRITE),
            kStatusConflictingAddresses);
}

TEST_F(AddressSpace, CommitWithoutBaseReservesAndCommitsWholeUnits) {
  uint32_t base = 0, size = 0x1801;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_COMMIT, PAGE_READWRITE), 0u);
  EXPECT_EQ(base % 0x10000, 0u);
  EXPECT_EQ(size, 0x10000u);
  for (uint32_t a = base; a < base + size; a += kPageSize) EXPECT_TRUE(IsCommitted(a));
  guest::Write32(base + size - 4, 7);  // the host pages really are there
  EXPECT_EQ(guest::Read32(base + size - 4), 7u);
}

TEST_F(AddressSpace, CommitPastTheReservationCommitsNothing) {
  uint32_t base = 0, size = 0x10000;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_RESERVE, PAGE_READWRITE), 0u);
  uint32_t commit = base + 0xF000, commit_size = 0x2000;
  EXPECT_EQ(AllocateVirtual(commit, commit_size, MEM_COMMIT, PAGE_READWRITE),
            kStatusConflictingAddresses);
  EXPECT_FALSE(IsCommitted(base + 0xF000));
  // Outside every reservation.
  uint32_t nowhere = 0x7FF00000, one = 1;
  EXPECT_EQ(AllocateVirtual(nowhere, one, MEM_COMMIT, PAGE_READWRITE),
            kStatusInvalidPageProtection);
  // A commit whose end would pass 4 GB is refused, not wrapped.
  uint32_t high = base + 0x1000, huge = 0xFFFFFFFF;
  EXPECT_EQ(AllocateVirtual(high, huge, MEM_COMMIT, PAGE_READWRITE), kStatusConflictingAddresses);
  uint32_t zero_size = 0;
  EXPECT_EQ(AllocateVirtual(base, zero_size, MEM_COMMIT, PAGE_READWRITE), kStatusInvalidParameter);
}

TEST_F(AddressSpace, ReleaseFromTheMiddleReleasesAllOnce) {
  uint32_t base = 0, size = 0x30000;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), 0u);
  const uint32_t start = base;
  uint32_t middle = start + 0x12345, zero = 0;
  ASSERT_EQ(FreeVirtual(middle, zero, MEM_RELEASE), 0u);
  EXPECT_EQ(middle, start);
  EXPECT_EQ(zero, 0x30000u);
  EXPECT_FALSE(IsCommitted(start));
  uint32_t again = start + 0x12345, again_size = 0;
  EXPECT_EQ(FreeVirtual(again, again_size, MEM_RELEASE), kStatusFreeVmNotAtBase);
  // The range is free again.
  uint32_t reuse = start, reuse_size = 0x30000;
  EXPECT_EQ(AllocateVirtual(reuse, reuse_size, MEM_RESERVE, PAGE_READWRITE), 0u);
}

TEST_F(AddressSpace, DecommitIsCutAtTheReservationEnd) {
  uint32_t base = 0, size = 0x10000;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_COMMIT, PAGE_READWRITE), 0u);
  uint32_t at = base + 0xF000, length = 0x5000;
  ASSERT_EQ(FreeVirtual(at, length, MEM_DECOMMIT), 0u);
  EXPECT_EQ(at, base + 0xF000);
  EXPECT_EQ(length, 0x1000u);
  EXPECT_FALSE(IsCommitted(base + 0xF000));
  EXPECT_TRUE(IsCommitted(base + 0xE000));
}

TEST_F(AddressSpace, QueryReportsStateAndRuns) {
  uint32_t base = 0, size = 0x10000;
  ASSERT_EQ(AllocateVirtual(base, size, MEM_RESERVE, PAGE_READWRITE), 0u);
  uint32_t commit = base, commit_size = 0x2000;
  ASSERT_EQ(AllocateVirtual(commit, commit_size, MEM_COMMIT, PAGE_READWRITE), 0u);

  RegionInfo info{};
  ASSERT_TRUE(QueryVirtual(base + 0x1234, info));
  EXPECT_EQ(info.BaseAddress, base + 0x1000);
  EXPECT_EQ(info.AllocationBase, base);
  EXPECT_EQ(info.RegionSize, 0x1000u);
  EXPECT_EQ(info.State, MEM_COMMIT);
  EXPECT_EQ(info.Protect, PAGE_READWRITE);
  EXPECT_EQ(info.Type, MEM_PRIVATE);

  ASSERT_TRUE(QueryVirtual(base + 0x2000, info));
  EXPECT_EQ(info.State, MEM_RESERVE);
  EXPECT_EQ(info.Protect, 0u);
  EXPECT_EQ(info.RegionSize, 0xE000u);

  ASSERT_TRUE(QueryVirtual(0x7FFD0000, info));  // above every reservation
  EXPECT_EQ(info.State, MEM_FREE);
  EXPECT_EQ(info.Protect, PAGE_NOACCESS);
  EXPECT_EQ(info.RegionSize, 0x7FFE0000u - 0x7FFD0000u);

  EXPECT_FALSE(QueryVirtual(0x80000000, info));
  EXPECT_EQ(info.RegionSize, 0x1000u);
}

TEST_F(AddressSpace, ImageReservationIsCommittedAndCounted) {
  ASSERT_TRUE(ReserveImage(0x10000, 0x9C3360));
  EXPECT_TRUE(IsCommitted(0x10000));
  EXPECT_TRUE(IsCommitted(0x9D3000));
  EXPECT_EQ(AllocationSize(0x10000), 0x9D0000u);
  EXPECT_EQ(Query().virtual_pages, 0x9D0000u / kPageSize);
}

}  // namespace
