// Device creation: surfaces, the guest device object, the renderer made once.
#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/app/log.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/kernel/memory.h"
#include "tests/gpu-frame/frame_fixture.h"

// Runs the guest's device creation through the fixture and compares three views of the result:
// guest memory, the d3d globals and the journal of calls the renderer received. Draws and
// read-backs are replayed on a render thread, so the test that counts read-backs calls Drain
// before it looks at the journal. The tests on failing renderers put their own list in g_renderers
// before CreateDevice, because creation makes a renderer only while there is none.
D3D_HOOK(000EB180);  // back buffer by index

namespace frametest {
namespace {

using namespace d3d::guest_data;
using namespace d3d::frame_fields;

// Packs a size as the header holds it: width and height less one in 12 bits each, then the pitch
// in 64-byte units less one. 640, 480 and 2560 give 639, 479 and 39, or 0x271DF27F. The pitch has
// to be a nonzero multiple of 64.
uint32_t SizeWord(uint32_t w, uint32_t h, uint32_t pitch) {
  return (w - 1) | ((h - 1) << 12) | ((pitch / 64 - 1) << 24);
}

// Host threads of this process named `name`.
int ThreadsNamed(const std::string& name) {
  int n = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* e = readdir(dir)) {
    // A thread may end while the directory is being read; its comm file then does not open,
    // getline fails and it is not counted. Linux keeps at most 15 characters of a name, and
    // "vertical blank" fits with 14.
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++n;
  }
  closedir(dir);
  return n;
}

using DeviceCreation = FrameTest;

TEST_F(DeviceCreation, ZeroParametersGiveTwo640x480SurfacesWithoutDepth) {
  EXPECT_EQ(CreateDevice(), 0u);
  // A count of 0 stands for one back buffer, which with the front buffer makes two.
  ASSERT_EQ(d3d::g_buffer_count, 2u);
  EXPECT_EQ(d3d::g_buffers[2], 0u);
  const uint32_t format = (gpu::LinearColorFormat(0) << 8) | 0x10021;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t s = d3d::g_buffers[i];
    EXPECT_EQ(guest::Read32(s), 0xD0001u);
    const uint32_t data = guest::Read32(s + 4);
    EXPECT_LT(data, 0x4000000u);  // physical
    EXPECT_EQ(mem::AllocationSize(mem::VirtualFromPhysical(data)), 2560u * 480);
    EXPECT_EQ(guest::Read32(s + 8), 0u);
    EXPECT_EQ(guest::Read32(s + 12), format);
    EXPECT_EQ(guest::Read32(s + 16), SizeWord(640, 480, 2560));
    EXPECT_EQ(guest::Read32(s + 20), 0u);
  }
  EXPECT_EQ(d3d::g_depth, 0u);
  EXPECT_EQ(guest::ReadF32(kDepthScale), 16777215.0f);
  // Index 0 is the front buffer, so drawing starts in the first back buffer.
  EXPECT_EQ(guest::Read32(kRenderTarget), d3d::g_buffers[1]);
  EXPECT_EQ(guest::Read32(kColorSurface2), d3d::g_buffers[1]);
  EXPECT_EQ(guest::Read32(kDepthSurface), 0u);
  EXPECT_EQ(guest::Read32(kDevicePointer), kDevice);
  EXPECT_EQ(guest::ReadF32(kUnitFloats + 12), 1.0f);
  EXPECT_EQ(guest::Read32(kVerticalBlankEvent), 0x00040000u);
  EXPECT_EQ(guest::Read32(kVideoFlags) & 0x400000u, 0x400000u);
  const gpu::Viewport& v = state().viewport;
  EXPECT_EQ(v.width, 640u);
  EXPECT_EQ(v.height, 480u);
  EXPECT_EQ(v.max_z, 1.0f);
  EXPECT_EQ(state().render_target.resource, d3d::g_buffers[1]);
  EXPECT_EQ(state().depth_surface.resource, 0u);
  // The push buffer: 2 MB with 64 KB of head room.
  EXPECT_EQ(d3d::g_scratch_size, 0x200000u);
  EXPECT_EQ(guest::Read32(kPushPut), d3d::g_scratch_push);
  EXPECT_EQ(guest::Read32(kPushLimit), d3d::g_scratch_push + 0x200000 - 0x10000);
  EXPECT_EQ(state().Method(0x358), 0x01010101u) << "the default states are set";
  EXPECT_EQ(journal()->inits(), 1);
  EXPECT_EQ(journal()->Calls()[0].a, 640u);
}

TEST_F(DeviceCreation, BufferCountsAndDepthFormats) {
  CreateDevice(0, 0, 5);
  EXPECT_EQ(d3d::g_buffer_count, 3u);
  EXPECT_NE(d3d::g_buffers[2], 0u);
  CreateDevice(640, 480, 1, 1, 0x2C);  // 16-bit depth
  ASSERT_NE(d3d::g_depth, 0u);
  EXPECT_EQ(guest::Read32(d3d::g_depth + 16), SizeWord(640, 480, 1280));
  EXPECT_EQ(guest::ReadF32(kDepthScale), 65535.0f);
  EXPECT_EQ(state().depth_surface.resource, d3d::g_depth);
  CreateDevice(320, 240, 1, 1, 0x2A);  // 24-bit depth and stencil
  // 320 pixels of 4 bytes give the same 1280 pitch as the 640 of 2 bytes above.
  EXPECT_EQ(guest::Read32(d3d::g_depth + 16), SizeWord(320, 240, 1280));
  EXPECT_EQ(guest::ReadF32(kDepthScale), 16777215.0f);
}

TEST_F(DeviceCreation, SecondCreationKeepsTheRendererAndTheVerticalBlank) {
  CreateDevice();
  // Spoils a default so that its return below can only come from the second creation.
  state().Method(0x358) = 0;
  CreateDevice(320, 240);
  EXPECT_EQ(journal()->inits(), 1);
  EXPECT_EQ(state().Method(0x358), 0x01010101u) << "the defaults are set again";
  EXPECT_EQ(state().viewport.width, 320u);
  // The thread names itself once it runs: wait for it, then count.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The time limit turns a thread that never starts into a failed count rather than a hang.
  while (ThreadsNamed("vertical blank") == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ThreadsNamed("vertical blank"), 1);
}

TEST_F(DeviceCreation, BlockOnADrawnSurfaceReadsItBackOnce) {
  CreateDevice();
  CallStdcall(&sub_000ECAD0, {5, 0, 3});
  const uint32_t back = d3d::g_buffers[1];
  CallStdcall(&sub_000EFF00, {back});
  // Nothing is drawn between the two calls, so the second finds the surface already read back.
  CallStdcall(&sub_000EFF00, {back});
  Drain();
  ASSERT_EQ(journal()->Count("Sync"), 1u);
  for (const auto& call : journal()->Calls()) {
    if (call.name == "Sync") {
      EXPECT_EQ(call.a, mem::VirtualFromPhysical(guest::Read32(back + 4)));
    }
  }
}

TEST_F(DeviceCreation, BackBufferQueries) {
  CreateDevice();
  const uint32_t front = d3d::g_buffers[0], back = d3d::g_buffers[1];
  EXPECT_EQ(CallStdcall(&sub_000EB180, {0xFFFFFFFF}), front);
  // Index 7 is past the single back buffer and still yields it, while 0xFFFFFFFF, or -1, picks the
  // front one.
  EXPECT_EQ(CallStdcall(&sub_000EB180, {7}), back);
  EXPECT_EQ(guest::Read32(back), 0xD0002u);  // one more reference
}

std::unique_ptr<gpu::Backend> MakeFailing() {
  // The line begins with the prefix given in the renderer's option; the fatal message shows only
  // what follows it, as in "First: no device."
  logx::Write(logx::kError, "recording: no device");
  return std::make_unique<rectest::RecordingRenderer>(g_journal, false);
}
std::unique_ptr<gpu::Backend> MakeWorking() {
  return std::make_unique<rectest::RecordingRenderer>(g_journal);
}
std::vector<gpu::RendererOption> FailingThenWorking() {
  return {{"first", "First", "recording: ", "", false, &MakeFailing},
          {"second", "Second", "recording: ", "", false, &MakeWorking}};
}
std::vector<gpu::RendererOption> BothFailing() {
  return {{"first", "First", "recording: ", "", false, &MakeFailing},
          {"second", "Second", "recording: ", "", false, &MakeFailing}};
}

// A renderer that cannot start gives way to the next one where the build
// has two (on Windows), which renders from then on.
TEST_F(DeviceCreation, ARendererThatCannotStartGivesWayToTheNext) {
  d3d::g_renderers = &FailingThenWorking;
  CreateDevice();
  // Both renderers write to the same journal, so the failed start counts too.
  EXPECT_EQ(journal()->Count("Init"), 2u);
  const char* lines[logx::kRecentLines];
  ASSERT_GE(logx::RecentLines(lines), 2);
  EXPECT_STREQ(lines[0], "gpu: using Second backend");
  EXPECT_STREQ(lines[1], "gpu: First backend initialization failed, falling back to Second");
  EXPECT_NE(d3d::g_backend, nullptr);
}

using DeviceCreationDeathTest = FrameTest;

// Without a renderer that can start, the player is told why and the program
// ends with a failure status rather than running unseen.
TEST_F(DeviceCreationDeathTest, RendererThatCannotStartEndsTheProgram) {
  d3d::g_renderers = &gpu::RendererOrder;
  EXPECT_EXIT(CreateDevice(), testing::ExitedWithCode(1), "renderer could not start");
}

// Nor when the second renderer cannot start either: the message names both.
TEST_F(DeviceCreationDeathTest, ASecondRendererThatCannotStartEndsTheProgramToo) {
  d3d::g_renderers = &BothFailing;
  // EXPECT_EXIT runs the creation in a child process, so its exit does not end the test run; the
  // text is matched as a regular expression against stderr.
  EXPECT_EXIT(CreateDevice(), testing::ExitedWithCode(1),
              "No renderer can show the game on this system.\nFirst: no device.\nSecond: no "
              "device.");
}

}  // namespace
}  // namespace frametest
