// Dirty epochs of guest texel addresses. Each test runs in a process of its
// own, so the epoch counter starts fresh in every test.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/dirty/dirty.h"
#include "tests/gpu-formats/resource_fixture.h"

namespace {

class DirtyTest : public gpu_test::ResourceTest {
 protected:
  uint32_t Resource(uint32_t data) { return Header(data, 0); }
};

TEST_F(DirtyTest, EpochStartsAtZeroAndTheFirstMarkRecordsTwo) {
  const uint32_t a = Resource(0x80200000);
  EXPECT_EQ(gpu::DirtyEpoch(0x80200000), 0u);
  gpu::MarkDirty(a);
  EXPECT_EQ(gpu::DirtyEpoch(0x80200000), 2u);
  EXPECT_EQ(gpu::DirtyEpoch(0x80300000), 0u) << "other addresses stay unmarked";
}

TEST_F(DirtyTest, LaterMarksRecordLaterEpochs) {
  const uint32_t a = Resource(0x80200000), b = Resource(0x80300000);
  gpu::MarkDirty(a);
  const uint64_t first = gpu::DirtyEpoch(0x80200000);
  gpu::MarkDirty(a);
  EXPECT_EQ(gpu::DirtyEpoch(0x80200000), first + 1);
  gpu::MarkDirty(b);
  gpu::MarkDirty(a);
  EXPECT_EQ(gpu::DirtyEpoch(0x80200000), first + 3) << "a mark of another resource in between";
  EXPECT_EQ(gpu::DirtyEpoch(0x80300000), first + 2);
}

TEST_F(DirtyTest, HeadersNamingOneAddressShareAnEntry) {
  // A physical and a virtual data word for the same texels.
  const uint32_t physical = Resource(0x00200000), virt = Resource(0x80200000);
  gpu::MarkDirty(physical);
  EXPECT_EQ(gpu::DirtyEpoch(0x80200000), 2u);
  EXPECT_EQ(gpu::DirtyEpoch(0x00200000), 0u) << "entries are kept by virtual address";
  gpu::MarkDirty(virt);
  EXPECT_EQ(gpu::DirtyEpoch(0x80200000), 3u);
}

TEST_F(DirtyTest, NoResourceAndHeadersPast4GbMarkNothing) {
  const uint32_t a = Resource(0x80200000), b = Resource(0x80300000);
  gpu::MarkDirty(a);
  gpu::MarkDirty(0);
  gpu::MarkDirty(0xFFFFFFFC);  // its data word would lie past 4 GB
  gpu::MarkDirty(b);
  EXPECT_EQ(gpu::DirtyEpoch(0x80300000), gpu::DirtyEpoch(0x80200000) + 1)
      << "neither moved the epoch";
  EXPECT_EQ(gpu_test::LogCount("gpu: dirty mark: guest range"), 1);
}

TEST_F(DirtyTest, ReaderOnAnotherThreadSeesTheMark) {
  const uint32_t a = Resource(0x80200000);
  std::atomic<bool> started{false};
  uint64_t seen = 0;
  std::thread reader([&] {
    started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((seen = gpu::DirtyEpoch(0x80200000)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  });
  while (!started) std::this_thread::yield();
  gpu::MarkDirty(a);
  reader.join();
  EXPECT_EQ(seen, 2u);
}

TEST_F(DirtyTest, ConcurrentMarksAndReadsStayConsistent) {
  constexpr int kWriters = 4, kMarks = 2000;
  std::vector<uint32_t> resources;
  for (int i = 0; i < kWriters; ++i) resources.push_back(Resource(0x80200000 + 0x1000 * i));
  std::atomic<bool> done{false};
  std::atomic<int> went_back{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      std::vector<uint64_t> last(kWriters, 0);
      while (!done) {
        for (int i = 0; i < kWriters; ++i) {
          const uint64_t e = gpu::DirtyEpoch(0x80200000 + 0x1000 * i);
          if (e < last[i]) ++went_back;
          last[i] = e;
        }
      }
    });
  }
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      for (int n = 0; n < kMarks; ++n) gpu::MarkDirty(resources[i]);
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(went_back, 0) << "an address's epoch never decreases";
  uint64_t highest = 0;
  for (int i = 0; i < kWriters; ++i)
    highest = std::max(highest, gpu::DirtyEpoch(0x80200000 + 0x1000 * i));
  EXPECT_EQ(highest, 1u + kWriters * kMarks) << "every mark advanced the epoch once";
}

}  // namespace
