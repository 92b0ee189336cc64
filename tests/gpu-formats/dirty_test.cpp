// Dirty epochs of guest texel addresses. The epoch counter is process-wide:
// only the first test needs a fresh process (it starts one of its own); the
// others use addresses of their own and compare epochs with each other.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  // The counter's start is only seen in a fresh process: the "threadsafe"
  // style runs the statement in a newly started copy of this binary that runs
  // this test alone, whatever this process has marked before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const uint32_t a = Resource(0x80200000);
        const uint64_t before = gpu::DirtyEpoch(0x80200000);
        gpu::MarkDirty(a);
        const uint64_t after = gpu::DirtyEpoch(0x80200000);
        const uint64_t other = gpu::DirtyEpoch(0x80300000);
        std::fprintf(stderr, "epochs %llu %llu %llu\n", static_cast<unsigned long long>(before),
                     static_cast<unsigned long long>(after),
                     static_cast<unsigned long long>(other));
        std::exit(before == 0 && after == 2 && other == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "epochs 0 2 0\n");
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
  const uint32_t physical = Resource(0x00400000), virt = Resource(0x80400000);
  gpu::MarkDirty(physical);
  const uint64_t first = gpu::DirtyEpoch(0x80400000);
  EXPECT_GT(first, 0u);
  EXPECT_EQ(gpu::DirtyEpoch(0x00400000), 0u) << "entries are kept by virtual address";
  gpu::MarkDirty(virt);
  EXPECT_EQ(gpu::DirtyEpoch(0x80400000), first + 1);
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
  const uint32_t a = Resource(0x80500000);
  // Marks last for the process: an earlier run of this test may have left one.
  const uint64_t before = gpu::DirtyEpoch(0x80500000);
  std::atomic<bool> started{false};
  uint64_t seen = before;
  std::thread reader([&] {
    started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((seen = gpu::DirtyEpoch(0x80500000)) == before &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  });
  while (!started) std::this_thread::yield();
  gpu::MarkDirty(a);
  reader.join();
  EXPECT_GT(seen, before);
  EXPECT_EQ(seen, gpu::DirtyEpoch(0x80500000));
}

TEST_F(DirtyTest, ConcurrentMarksAndReadsStayConsistent) {
  constexpr int kWriters = 4, kMarks = 2000;
  std::vector<uint32_t> resources;
  for (int i = 0; i < kWriters; ++i) resources.push_back(Resource(0x80600000 + 0x1000 * i));
  const uint32_t probe = Resource(0x80700000);
  gpu::MarkDirty(probe);
  const uint64_t before = gpu::DirtyEpoch(0x80700000);
  std::atomic<bool> done{false};
  std::atomic<int> went_back{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      std::vector<uint64_t> last(kWriters, 0);
      while (!done) {
        for (int i = 0; i < kWriters; ++i) {
          const uint64_t e = gpu::DirtyEpoch(0x80600000 + 0x1000 * i);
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
    highest = std::max(highest, gpu::DirtyEpoch(0x80600000 + 0x1000 * i));
  EXPECT_EQ(highest, before + kWriters * kMarks) << "every mark advanced the epoch once";
}

}  // namespace
