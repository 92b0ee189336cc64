// Frame contexts, the per-frame descriptor ring and the upload buffer.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/gpu/d3d12/logic/frames.h"

namespace {

using namespace gpu::d3d12;

// A fence the test finishes by hand; waiting on an unfinished value records
// the wait and then completes it, as the GPU eventually would.
class FakeFence final : public FenceClock {
 public:
  uint64_t Completed() override { return completed; }
  void WaitFor(uint64_t value) override {
    waits.push_back(value);
    if (completed < value) completed = value;
  }
  uint64_t completed = 0;
  std::vector<uint64_t> waits;
};

TEST(FrameContexts, OnlyTheThirdPresentWaitsForTheFirstFrame) {
  FakeFence fence;
  FrameContexts frames;
  uint64_t signalled = 0;
  frames.Submitted(++signalled);  // frame 0's work, not finished
  EXPECT_FALSE(frames.Advance(fence));
  EXPECT_EQ(frames.Current(), 1u);
  frames.Submitted(++signalled);
  EXPECT_FALSE(frames.Advance(fence));
  EXPECT_EQ(frames.Current(), 2u);
  EXPECT_TRUE(fence.waits.empty());
  frames.Submitted(++signalled);
  EXPECT_TRUE(frames.Advance(fence));  // back to context 0
  EXPECT_EQ(frames.Current(), 0u);
  EXPECT_EQ(fence.waits, std::vector<uint64_t>{1});
}

TEST(FrameContexts, AFinishedFrameIsNotWaitedFor) {
  FakeFence fence;
  FrameContexts frames;
  for (uint64_t v = 1; v <= 3; ++v) {
    frames.Submitted(v);
    fence.completed = v;  // the GPU keeps up
    EXPECT_FALSE(frames.Advance(fence));
  }
  EXPECT_TRUE(fence.waits.empty());
  EXPECT_EQ(frames.Counter(), 3u);
}

TEST(FrameContexts, WaitAllWaitsForEveryUnfinishedFrame) {
  FakeFence fence;
  FrameContexts frames;
  frames.Submitted(1);
  frames.Advance(fence);
  frames.Submitted(2);
  fence.completed = 1;
  frames.WaitAll(fence);
  EXPECT_EQ(fence.waits, std::vector<uint64_t>{2});
}

TEST(DescriptorRing, ARequestPastTheFramesShareSubmitsAndRestartsAtItsFirst) {
  DescriptorRing ring;
  int submits = 0;
  auto submit = [&] { ++submits; };
  const unsigned frame = 2;
  EXPECT_EQ(ring.Take(frame, 32766, submit), 2 * kRingPerFrame);
  EXPECT_EQ(ring.Take(frame, 2, submit), 2 * kRingPerFrame + 32766);  // exactly full
  EXPECT_EQ(submits, 0);
  // One more would reach into the next frame's share: the frame's commands
  // are submitted and waited for before its first descriptor is reused.
  EXPECT_EQ(ring.Take(frame, 4, submit), 2 * kRingPerFrame);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(ring.Used(), 4u);
}

TEST(Upload, PlacementAlignmentAndTheSubmitMark) {
  uint64_t used = 10;
  const UploadPlace a = PlaceUpload(used, 100, 256);
  EXPECT_FALSE(a.own_buffer);
  EXPECT_EQ(a.offset, 256u);
  EXPECT_EQ(used, 356u);

  // 56 MiB of uploads in a frame: the next draw submits first.
  used = 0;
  for (int i = 0; i < 56; ++i) PlaceUpload(used, 1 << 20, 16);
  EXPECT_FALSE(UploadNearlyFull(used));
  PlaceUpload(used, 16, 16);
  EXPECT_TRUE(UploadNearlyFull(used));

  // A request that does not fit into what is left, or at all, gets a buffer
  // of its own rounded up to 64 KB, and the frame's buffer is untouched.
  const uint64_t before = used;
  const UploadPlace big = PlaceUpload(used, kUploadBytes + 1, 256);
  EXPECT_TRUE(big.own_buffer);
  EXPECT_EQ(big.own_size, kUploadBytes + 0x10000);
  EXPECT_EQ(used, before);
  const UploadPlace rest = PlaceUpload(used, kUploadBytes - before + 1, 16);
  EXPECT_TRUE(rest.own_buffer);
}

}  // namespace
