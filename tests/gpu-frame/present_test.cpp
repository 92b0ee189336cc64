// Present: the flip, the gamma ramp, the overlay and its pacing.
#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/hle/d3d8/overlay.h"
#include "runtime/kernel/memory.h"
#include "tests/gpu-frame/frame_fixture.h"

D3D_HOOK(000F0320);  // enable overlay
D3D_HOOK(000F01A0);  // update overlay

namespace frametest {
namespace {

using namespace std::chrono_literals;
using namespace d3d::frame_fields;

uint32_t DataWord(uint32_t i) {
  return guest::Read32(d3d::g_buffers[i] + 4);
}

// A 640 x 480 packed-YUV movie frame surface filled with one pixel pair.
uint32_t MovieFrame(uint32_t y0, uint32_t u, uint32_t y1, uint32_t v) {
  const uint32_t bytes = 1280 * 480;
  const uint32_t data = mem::AllocContiguous(bytes, 0, 0xFFFFFFFF, 4096);
  for (uint32_t at = 0; at < bytes; at += 4) {
    guest::Write32(data + at, y0 | (u << 8) | (y1 << 16) | (v << 24));
  }
  const uint32_t header = mem::AllocSystem(20, 16);
  // A linear 640 x 480 surface of pitch 1280 (format code 0x24, YUY2).
  guest::Write32(header, 0x40001);
  guest::Write32(header + 4, mem::PhysicalFromVirtual(data));
  guest::Write32(header + 8, 0);
  guest::Write32(header + 12, (0x24 << 8) | 0x10021);
  guest::Write32(header + 16, 639 | (479 << 12) | ((1280 / 64 - 1) << 24));
  return header;
}

using Present = FrameTest;

TEST_F(Present, TwoBuffersSwapAndThreeRotate) {
  CreateDevice();
  const uint32_t a = DataWord(0), b = DataWord(1);
  EXPECT_EQ(Swap(), 1u);
  EXPECT_EQ(DataWord(0), b);
  EXPECT_EQ(DataWord(1), a);
  EXPECT_EQ(state().render_target.data, a);
  Drain();
  ASSERT_EQ(journal()->Count("Present"), 1u);
  for (const auto& call : journal()->Calls()) {
    if (call.name == "Present") {
      EXPECT_EQ(call.first.data, b);
    }
  }

  CreateDevice(0, 0, 2);
  const uint32_t p = DataWord(0), q = DataWord(1), r = DataWord(2);
  EXPECT_EQ(Swap(), 1u);  // a new device counts from 0 again
  EXPECT_EQ(DataWord(0), r);
  EXPECT_EQ(DataWord(1), p);
  EXPECT_EQ(DataWord(2), q);
}

TEST_F(Present, PendingGammaRampReachesTheRenderer) {
  CreateDevice();
  guest::Write32(d3d::guest_data::kSwapCount, 1);  // the second ramp is in use
  for (uint32_t i = 0; i < 768; ++i) guest::Write8(kGammaRamps + 768 + i, i & 0xFF);
  guest::Write32(kGammaPending + 4, 1);
  Swap();
  Swap();  // nothing pending any more
  Drain();
  EXPECT_EQ(guest::Read32(kGammaPending + 4), 0u);
  ASSERT_EQ(journal()->Count("SetGamma"), 1u);
  for (const auto& call : journal()->Calls()) {
    if (call.name != "SetGamma") continue;
    for (uint32_t i = 0; i < 768; ++i) ASSERT_EQ(call.bytes[i], i & 0xFF);
  }
}

TEST_F(Present, OverlayKeepsClearsOffTheColourBuffer) {
  CreateDevice();
  CallStdcall(&sub_000F0320, {1});
  CallStdcall(&sub_000EAAC0, {0, 0, 0xF3, 0, guest::F(1.0f), 0});
  CallStdcall(&sub_000EAAC0, {0, 0, 0xF0, 0, guest::F(1.0f), 0});
  CallStdcall(&sub_000F0320, {0});
  CallStdcall(&sub_000EAAC0, {0, 0, 0xF0, 0xFF0000FF, guest::F(0.5f), 0});
  Drain();
  const auto calls = journal()->Calls();
  std::vector<uint32_t> flags;
  for (const auto& call : calls) {
    if (call.name == "Clear") flags.push_back(call.b);
  }
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x03, 0xF0}));
}

TEST_F(Present, StudioRangeBlackAndWhite) {
  const uint8_t pair[4] = {16, 128, 235, 128};
  uint8_t out[8];
  d3d::ConvertPair(pair, out);
  const uint8_t want[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  EXPECT_EQ(std::memcmp(out, want, 8), 0);
}

TEST_F(Present, UnchangedMovieFrameIsNotConvertedAgain) {
  CreateDevice();
  const uint32_t frame = MovieFrame(16, 128, 235, 128);
  const uint32_t back = mem::VirtualFromPhysical(DataWord(1));
  d3d::DrawOverlay(frame, d3d::g_buffers[1]);
  EXPECT_EQ(guest::Read32(back), 0xFF000000u);      // black
  EXPECT_EQ(guest::Read32(back + 4), 0xFFFFFFFFu);  // white
  guest::Write32(back, 0x12345678);
  d3d::DrawOverlay(frame, d3d::g_buffers[1]);
  EXPECT_EQ(guest::Read32(back), 0x12345678u);
  // A new frame changes the first bytes: converted.
  guest::Write8(mem::VirtualFromPhysical(guest::Read32(frame + 4)), 235);
  d3d::DrawOverlay(frame, d3d::g_buffers[1]);
  EXPECT_EQ(guest::Read32(back), 0xFFFFFFFFu);
}

TEST_F(Present, OverlayUpdatePresentsWhenSwapsStopped) {
  CreateDevice();
  const uint32_t frame = MovieFrame(16, 128, 235, 128);
  Swap();
  CallStdcall(&sub_000F01A0, {frame, 0, 0, 0, 0});  // just after a swap
  Drain();
  EXPECT_EQ(journal()->Count("Present"), 1u);
  std::this_thread::sleep_for(150ms);
  CallStdcall(&sub_000F01A0, {frame, 0, 0, 0, 0});
  Drain();
  EXPECT_EQ(journal()->Count("Present"), 2u);
  // Every colour buffer now shows the frame.
  EXPECT_EQ(guest::Read32(mem::VirtualFromPhysical(DataWord(0))), 0xFF000000u);
  EXPECT_TRUE(d3d::g_overlay_enabled);
}

TEST_F(Present, MovieDeadlineRule) {
  constexpr int64_t p = 33'333'333;
  const struct {
    int64_t next, now, want;
  } cases[] = {
      {1000, 1000, 1000 + p},                      // on time: one period on
      {1000, 1000 + p, 1000 + p},                  // one period late: still on the grid
      {1000, 1000 + 2 * p, 1000 + p},              // two periods late: still catching up
      {1000, 1000 + 2 * p + 1, 1000 + 2 * p + 1},  // more: restart from now
      {1000 + p + 1, 1000, 1000},                  // more than a period ahead: restart
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d3d::NextMovieDeadline(c.next, c.now), c.want) << c.next << " " << c.now;
  }
}

}  // namespace
}  // namespace frametest
