#include "tests/gpu-frame/frame_fixture.h"

#include "runtime/cpu/guest_call.h"

namespace frametest {

std::shared_ptr<rectest::Journal> g_journal;
int g_finish_calls = 0;

namespace {

std::unique_ptr<gpu::Backend> MakeRecording() {
  return std::make_unique<rectest::RecordingRenderer>(g_journal);
}

void FakeFinishDeviceSetup(X86Context& ctx, uint8_t*) {
  ++g_finish_calls;
  guest::Return(ctx);
}

}  // namespace

void FrameTest::SetUp() {
  D3dTest::SetUp();
  g_journal = std::make_shared<rectest::Journal>();
  g_finish_calls = 0;
  d3d::g_create_renderer = &MakeRecording;
  RegisterGuest(d3d::frame_fields::kFinishDeviceSetup, &FakeFinishDeviceSetup);
}

void FrameTest::TearDown() {
  g_journal->Release();
  D3dTest::TearDown();
}

uint32_t FrameTest::CreateDevice(uint32_t width, uint32_t height, uint32_t count, uint32_t depth,
                                 uint32_t depth_format, uint32_t format) {
  const uint32_t params = Data(64);
  guest::Fill(params, 0, 64);
  WriteTable(params, {width, height, format, count});
  guest::Write32(params + 32, depth);
  guest::Write32(params + 36, depth_format);
  const uint32_t out = Data(4);
  guest::Write32(out, 0);
  const uint32_t eax = CallStdcall(&sub_000F0390, {0, 1, 0, 0, params, out});
  EXPECT_EQ(guest::Read32(out), d3d::guest_data::kDevice);
  return eax;
}

void FrameTest::Drain() {
  std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
  d3d::g_backend->WaitFence(d3d::g_backend->Fence());
}

}  // namespace frametest
