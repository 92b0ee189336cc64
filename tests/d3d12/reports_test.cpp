// Visibility reports: factors, retirement order and query-index reuse.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runtime/gpu/d3d12/logic/reports.h"

namespace {

using namespace gpu::d3d12;

TEST(Reports, HostSamplesBecomeGuestPixels) {
  // The factor is host pixels per guest pixel: 1280 * 960 / (640 * 480) = 4.
  const float x2 = QueryFactor(1280, 960, 640, 480, 1);
  EXPECT_FLOAT_EQ(x2, 4.0f);
  // Empty sizes give a factor of 1, which keeps the later division of the sample count defined.
  EXPECT_FLOAT_EQ(QueryFactor(0, 0, 0, 0, 1), 1.0f);
  Reports reports;
  // Take hands out the query index and remembers its factor; Queue then ties the queries counted
  // so far to a guest address and a frame. Retire asks the first callback for each query's samples
  // and passes the scaled sum to the second: 400 / 4 = 100.
  const uint32_t q = reports.Take(x2);
  reports.Queue(0x5000, 1);
  std::vector<std::pair<uint32_t, uint32_t>> written;
  reports.Retire(
      1, [&](uint32_t index) { return index == q ? 400ull : 0ull; },
      [&](uint32_t address, uint32_t visible) { written.emplace_back(address, visible); });
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].second, 100u);
}

TEST(Reports, ReportsOfAFrameRetireTogetherOlderFirst) {
  Reports reports;
  auto none = [](uint32_t) { return 10ull; };
  std::vector<uint32_t> order;
  auto write = [&](uint32_t address, uint32_t) { order.push_back(address); };
  reports.Take(1.0f);
  reports.Queue(0x100, 5);  // both are written by the end of frame 5
  reports.Queue(0x200, 5);
  // Frame 4 is finished but the reports wait for frame 5, so Retire must neither write nor drop
  // them.
  reports.Retire(4, none, write);
  EXPECT_TRUE(order.empty()) << "the GPU has not finished the frame";
  reports.Retire(5, none, write);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x100, 0x200}));
  // Retired reports leave the queue, so a later Retire cannot write them twice.
  EXPECT_EQ(reports.Pending(), 0u);
}

TEST(Reports, CountsSinceTheLastClearOnly) {
  Reports reports;
  std::vector<uint32_t> visible;
  auto result = [](uint32_t) { return 7ull; };
  auto write = [&](uint32_t, uint32_t v) { visible.push_back(v); };
  reports.Take(1.0f);
  reports.Queue(0x100, 1);
  reports.Queue(0x100, 1);  // asked again without a clear: the same draws
  reports.Clear();
  reports.Queue(0x100, 1);  // nothing counted since
  reports.Retire(1, result, write);
  // Queue does not consume the counted queries; only Clear does. The first two reports therefore
  // both read the one query (7), and the third, queued after the clear, sums no queries and is
  // still written, as 0.
  EXPECT_EQ(visible, (std::vector<uint32_t>{7, 7, 0}));
}

TEST(Reports, AWrappedIndexIsHeldUntilItsReportRetires) {
  Reports reports;
  const uint32_t first = reports.Take(1.0f);
  EXPECT_EQ(first, 0u);
  reports.Queue(0x100, 3);
  reports.Clear();
  // Index 0 is already taken, so kQueries - 1 further calls use up the remaining indices and bring
  // the counter back to the start.
  for (uint32_t i = 1; i < kQueries; ++i) reports.Take(1.0f);
  // The counter has come round to index 0, which the pending report needs.
  EXPECT_EQ(reports.NextIndex(), 0u);
  // The report was queued before the clear and refers to index 0 alone, so that index may not be
  // reused until frame 3 is finished. Index 1 was taken after the clear and no report refers to
  // it, so 0 here means it is free at once.
  EXPECT_EQ(reports.HeldUntil(0), 3u);
  EXPECT_EQ(reports.HeldUntil(1), 0u) << "counted but never reported";
  std::vector<uint32_t> written;
  reports.Retire(
      3, [](uint32_t) { return 1ull; }, [&](uint32_t a, uint32_t) { written.push_back(a); });
  EXPECT_EQ(written.size(), 1u);
}

}  // namespace
