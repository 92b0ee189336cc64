// Header snapshots in the ring, copies taken at record time, and the ring
// never overwriting what an unreplayed batch still reads.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/gpu-recorder/recorder_fixture.h"

namespace rectest {
namespace {

using gpu::recorder::kRingSize;

using Snapshots = RecorderTest;

TEST_F(Snapshots, ChangedHeaderGetsANewSlotAndTheRendererSeesEachVersion) {
  Start();
  const uint32_t tex = Resource(0x80100000);
  gpu::State s;
  s.textures[0] = tex;
  rec().Draw(s, 5, 0, 3, nullptr);
  const uint32_t first = rec().Header(tex);
  guest::Write32(tex + 4, 0x80200000);  // the game re-points the same texture
  rec().Draw(s, 5, 0, 3, nullptr);
  const uint32_t second = rec().Header(tex);
  EXPECT_NE(first, second);
  EXPECT_EQ(rec().Header(tex), second);  // unchanged: reused
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].state->textures[0], first);
  EXPECT_EQ(calls[1].state->textures[0], second);
  uint32_t data0, data1;
  std::memcpy(&data0, calls[0].headers[0].data() + 4, 4);
  std::memcpy(&data1, calls[1].headers[0].data() + 4, 4);
  EXPECT_EQ(data0, 0x80100000u);
  EXPECT_EQ(data1, 0x80200000u);
}

TEST_F(Snapshots, EqualHeadersOfTwoResourcesGetTwoSlots) {
  Start();
  const uint32_t a = Resource(0x80100000), b = Resource(0x80100000);
  EXPECT_NE(rec().Header(a), rec().Header(b));
  EXPECT_EQ(rec().Header(0), 0u);
}

TEST_F(Snapshots, ShortHeadersCopyTwelveBytes) {
  Start();
  const uint32_t vb = Data(20);
  WriteTable(vb, {0x10001, 0x80100000, 7, 0xAAAA, 0xBBBB});  // a vertex buffer
  const uint32_t slot = rec().Header(vb);
  EXPECT_EQ(guest::Read32(slot + 8), 7u);
  EXPECT_EQ(guest::Read32(slot + 12), 0u);
  EXPECT_EQ(guest::Read32(slot + 16), 0u);
}

// A snapshot is reused for up to 0x7FFFF bytes of ring use, then refreshed.
TEST_F(Snapshots, CopyIsRefreshedAfterHalfTheRing) {
  Start();
  const uint32_t tex = Resource(0x80100000);
  const uint32_t slot = rec().Header(tex);
  const uint32_t filler = Data(20 * 16384);
  for (uint32_t i = 0; i < 16383; ++i) {
    WriteTable(filler + 20 * i, {0x40001, i, 0, 0, 0});
    rec().Header(filler + 20 * i);
  }
  EXPECT_EQ(rec().Header(tex), slot);  // 0x7FFE0 bytes later
  rec().Header(filler + 20 * 16383);
  EXPECT_NE(rec().Header(tex), slot);  // 0x80000 bytes later
}

TEST_F(Snapshots, BlockThatWouldCrossTheRingEndStartsAtItsStart) {
  Start();
  const uint32_t rects = Data(0x10000);
  for (uint32_t i = 0; i < 0x10000 / 4; ++i) guest::Write32(rects + 4 * i, i);
  const uint32_t base = rec().ring_base();
  const gpu::Surface src{0, 0x80100000}, dst{0, 0x80200000};  // no headers to snapshot
  for (int i = 0; i < 15; ++i) rec().Copy(src, dst, 4096, rects, 0);
  rec().Copy(src, dst, 4092, rects, 0);
  ASSERT_EQ(rec().ring_position(), kRingSize - 64);
  rec().Copy(src, dst, 5, rects, 0);  // 96 bytes do not fit in the 64 left
  EXPECT_EQ(rec().current().commands.back().b, base);
  EXPECT_EQ(rec().ring_position(), kRingSize + 96);
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), 17u);
  ASSERT_EQ(calls.back().bytes.size(), 80u);
  EXPECT_EQ(std::memcmp(calls.back().bytes.data(), guest::Host(rects), 80), 0);
}

// Indices, clear rectangles and the gamma ramp travel as copies: the caller
// may overwrite its memory as soon as the call returns.
TEST_F(Snapshots, PayloadsAreCopiedAtRecordTime) {
  Start();
  journal_->HoldNext("Clear");  // nothing is replayed until the copies are overwritten
  uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  int32_t rects[8] = {0, 0, 10, 10, 20, 20, 30, 30};
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>(i);
  gpu::State s;
  rec().Clear(s, 2, rects, 0xF3, 0, 1.0f, 0);
  rec().Draw(s, 5, 0, 6, indices);
  rec().SetGamma(ramp);
  rec().Submit();
  ASSERT_TRUE(journal_->WaitHeld());
  std::memset(indices, 0xEE, sizeof(indices));
  std::memset(rects, 0xEE, sizeof(rects));
  std::memset(ramp, 0xEE, sizeof(ramp));
  journal_->Release();
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), 3u);
  const int32_t want_rects[8] = {0, 0, 10, 10, 20, 20, 30, 30};
  const uint16_t want_indices[6] = {0, 1, 2, 2, 1, 3};
  EXPECT_EQ(std::memcmp(calls[0].bytes.data(), want_rects, 32), 0);
  EXPECT_EQ(std::memcmp(calls[1].bytes.data(), want_indices, 12), 0);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(calls[2].bytes[i], static_cast<uint8_t>(i));
}

// Copy arrays are copied into the ring too, and arrays over 64 KB are split.
TEST_F(Snapshots, LargeCopyArraysTravelInPieces) {
  Start();
  const uint32_t count = 5000;
  const uint32_t rects = Data(count * 16), points = Data(count * 8);
  for (uint32_t i = 0; i < count * 4; ++i) guest::Write32(rects + 4 * i, i);
  for (uint32_t i = 0; i < count * 2; ++i) guest::Write32(points + 4 * i, ~i);
  const gpu::Surface src{Resource(0x80100000), 0x80100000}, dst{Resource(0x80200000), 0x80200000};
  rec().Copy(src, dst, count, rects, points);
  guest::Fill(rects, 0, count * 16);  // the game reuses its arrays at once
  Drain();
  const auto calls = journal_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].a, 4096u);
  EXPECT_EQ(calls[1].a, count - 4096);
  EXPECT_EQ(guest::Read32(calls[1].b), 4096u * 4);  // rectangle 4096 onwards
  EXPECT_EQ(guest::Read32(calls[1].c), ~(4096u * 2));
  EXPECT_TRUE(rec().GpuWritten(0x80200000));
}

// The ring never overwrites a slot that a batch still waiting for the render
// thread reads: the cursor waits before it enters that part of the ring.
TEST_F(Snapshots, RingWaitsForTheBatchStillUsingAPart) {
  Start();
  const uint32_t tex = Resource(0x80100000);
  gpu::State s;
  s.textures[0] = tex;
  journal_->HoldNext("Draw");
  rec().Draw(s, 5, 0, 3, nullptr);
  const uint32_t slot = rec().Header(tex);
  const uint64_t held = rec().Submit();
  ASSERT_TRUE(journal_->WaitHeld());
  // Fill the rest of the ring with copies in later batches.
  const uint32_t rects = Data(0x10000);
  gpu::Surface src{Resource(0x80300000)}, dst{Resource(0x80400000)};
  while (rec().ring_position() + 0x10000 + 128 < kRingSize) rec().Copy(src, dst, 4096, rects, 0);
  rec().Submit();
  // The next copy enters the held batch's part; it must wait for the release.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    rec().Copy(src, dst, 4096, rects, 0);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done);
  EXPECT_EQ(guest::Read32(slot + 4), 0x80100000u);
  EXPECT_TRUE(rec().FencePending(static_cast<uint32_t>(held)));
  journal_->Release();
  writer.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(rec().FencePending(static_cast<uint32_t>(held)));
}

}  // namespace
}  // namespace rectest
