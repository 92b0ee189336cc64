#include "tests/gpu-frame/frame_fixture.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/d3d8/draw_paths.h"
#include "runtime/kernel/memory.h"

namespace frametest {

std::shared_ptr<rectest::Journal> g_journal;

namespace {

std::unique_ptr<gpu::Backend> MakeRecording() {
  return std::make_unique<rectest::RecordingRenderer>(g_journal);
}

std::vector<gpu::RendererOption> Recording() {
  return {{"recording", "Recording", "recording: ", "", false, &MakeRecording}};
}

}  // namespace

void FrameTest::SetUp() {
  D3dTest::SetUp();
  g_journal = std::make_shared<rectest::Journal>();
  d3d::g_renderers = &Recording;
}

void FrameTest::TearDown() {
  // Device creation makes the renderer only while there is none: drop this
  // test's, so the next creation makes a fresh one over the next journal.
  {
    std::lock_guard<std::recursive_mutex> lock(d3d::g_lock);
    if (d3d::g_backend) d3d::g_backend->WaitFence(d3d::g_backend->Fence());
    d3d::g_backend.reset();
    d3d::ResetUpRing();
    // Each creation makes new surfaces; give this test's back to the allocators
    // so a long run does not exhaust guest memory.
    auto free_surface = [](uint32_t& header) {
      if (header == 0) return;
      mem::FreeContiguous(mem::VirtualFromPhysical(guest::Read32(header + 4)));
      mem::FreeSystem(header);
      header = 0;
    };
    for (uint32_t& buffer : d3d::g_buffers) free_surface(buffer);
    free_surface(d3d::g_depth);
    // A push buffer grown by one test would otherwise stay grown for the next.
    if (d3d::g_scratch_push != 0) mem::FreeContiguous(d3d::g_scratch_push);
    d3d::g_scratch_push = 0;
    d3d::g_scratch_size = 0;
  }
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
