#include <algorithm>

#include <imgui.h>

#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/dirty/dirty.h"
#include "tests/vulkan/renderer_fixture.h"
#include "tests/vulkan/scene.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

using Presents = RendererTest;

// The window pixel at the middle of a 640x480 guest frame.
uint32_t Middle(const Picture& p) {
  return Pixel(p, p.width / 2, p.height / 2);
}

void Fill(const gpu::Surface& s, uint32_t argb) {
  for (uint32_t i = 0; i < 640 * 480; ++i) guest::Write32(s.data + 4 * i, argb);
}

TEST_F(Presents, CpuWrittenFrontBufferShowsUntilDrawnAgain) {
  auto r = Make(Offscreen());
  const gpu::Surface front = LinearSurface(*heap_, 640, 480);
  const gpu::State state = BaseState(front, {});
  r->Clear(state, 0, nullptr, 0xF0, 0xFFFF0000, 1, 0);
  EXPECT_EQ(Middle(PresentAndRead(*r, front)), 0xFFFF0000u);
  // The CPU writes the front buffer after the GPU drew it.
  Fill(front, 0xFF0000FF);
  gpu::MarkDirty(front.resource);
  EXPECT_EQ(Middle(PresentAndRead(*r, front)), 0xFF0000FFu);
  EXPECT_EQ(Middle(PresentAndRead(*r, front)), 0xFF0000FFu);
  r->Clear(state, 0, nullptr, 0xF0, 0xFF00FF00, 1, 0);
  EXPECT_EQ(Middle(PresentAndRead(*r, front)), 0xFF00FF00u);
}

TEST_F(Presents, NothingToShowIsBlackUnderTheUiLayer) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  int calls = 0;
  gpu::vulkan::Options o = Offscreen();
  o.ui = [&calls](double) { ++calls; };
  {
    auto r = Make(o);
    const Picture p = PresentAndRead(*r, gpu::Surface{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Middle(p), 0xFF000000u);
    EXPECT_EQ(Pixel(p, 5, 5), 0xFF000000u);
  }
  ImGui::DestroyContext();
}

TEST_F(Presents, RenderScaleChangeRebuildsTargets) {
  auto r = Make(Offscreen());
  const Scene scene = MakeScene(*heap_);
  DrawScene(*r, scene);
  r->Present(scene.target);
  EXPECT_EQ(r->FindTarget(scene.target, false)->scaled_width, 640u);
  app::Get().render_scale = 2;
  DrawScene(*r, scene);
  r->Present(scene.target);  // the change is seen here
  EXPECT_EQ(r->FindTarget(scene.target, false), nullptr);
  EXPECT_FLOAT_EQ(r->render_scale(), 2.0f);
  DrawScene(*r, scene);
  const Picture p = PresentAndRead(*r, scene.target);
  EXPECT_EQ(r->FindTarget(scene.target, false)->scaled_width, 1280u);
  EXPECT_EQ(r->FindTarget(scene.depth, true)->scaled_height, 960u);
  EXPECT_EQ(Pixel(p, 640, 700), 0xFF203040u);  // the clear colour, downscaled
}

TEST_F(Presents, WithoutAWindowInitFailsAndCleansUp) {
  // The shell has made no window: Init fails and the fallback renderer runs.
  Options o = Offscreen();
  o.offscreen = false;
  VulkanBackend r(o);
  EXPECT_FALSE(r.Init(640, 480));
  r.Present(gpu::Surface{});  // harmless after a failed Init
}

VkImageAspectFlags s_cleared = 0;
PFN_vkCmdClearDepthStencilImage s_real_clear = nullptr;
VKAPI_ATTR void VKAPI_CALL RecordClear(VkCommandBuffer cmd, VkImage image, VkImageLayout layout,
                                       const VkClearDepthStencilValue* value, uint32_t n,
                                       const VkImageSubresourceRange* ranges) {
  s_cleared = ranges[0].aspectMask;
  s_real_clear(cmd, image, layout, value, n, ranges);
}

TEST_F(Presents, ClearFlagsPickTheAspects) {
  auto r = Make(Offscreen());
  const gpu::Surface target = LinearSurface(*heap_, 64, 64);
  const gpu::Surface depth = LinearSurface(*heap_, 64, 64, 0x2A);
  const gpu::State state = BaseState(target, depth);
  s_real_clear = gpu::vulkan::vkCmdClearDepthStencilImage;
  gpu::vulkan::vkCmdClearDepthStencilImage = RecordClear;
  CallCounter<&gpu::vulkan::vkCmdClearColorImage> colors;
  r->Clear(state, 0, nullptr, 0x02, 0, 1.0f, 7);
  EXPECT_EQ(s_cleared, VkImageAspectFlags{VK_IMAGE_ASPECT_STENCIL_BIT});
  EXPECT_EQ(colors.calls(), 0u);
  r->Clear(state, 0, nullptr, 0xF3, 0, 1.0f, 7);
  EXPECT_EQ(s_cleared, VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT});
  EXPECT_EQ(colors.calls(), 1u);
  r->Present(target);
  gpu::vulkan::vkCmdClearDepthStencilImage = s_real_clear;
}

// A smaller surface laid over a drawn back buffer's memory and copied into:
// the copy works in guest memory and holds no target, so the smaller
// surface's target may take the back buffer's place, and each is shown
// when drawn again.
TEST_F(Presents, ACopyIntoASmallerSurfaceOverTheBackBufferLeavesBothUsable) {
  auto r = Make(Offscreen());
  const gpu::Surface back = LinearSurface(*heap_, 640, 480);
  const gpu::Surface small = LinearSurface(*heap_, 320, 240, 0x12, back.data);
  r->Clear(BaseState(back, {}), 0, nullptr, 0xF0, 0xFFFF0000, 1, 0);
  r->Copy(back, small, 0, 0, 0);
  r->Clear(BaseState(small, {}), 0, nullptr, 0xF0, 0xFF00FF00, 1, 0);
  EXPECT_EQ(r->FindTarget(small, false)->width, 320u);
  EXPECT_EQ(Middle(PresentAndRead(*r, small)), 0xFF00FF00u);
  r->Copy(small, back, 0, 0, 0);
  r->Clear(BaseState(back, {}), 0, nullptr, 0xF0, 0xFF0000FF, 1, 0);
  EXPECT_EQ(r->FindTarget(back, false)->width, 640u);
  EXPECT_EQ(Middle(PresentAndRead(*r, back)), 0xFF0000FFu);
}

// Fence waits end after 20 s here: a wait for a fence nothing will signal
// shows as a timeout instead of a hang.
PFN_vkWaitForFences s_real_wait = nullptr;
uint32_t s_timeouts = 0;
VKAPI_ATTR VkResult VKAPI_CALL BoundedWait(VkDevice device, uint32_t n, const VkFence* fences,
                                           VkBool32 all, uint64_t timeout) {
  const VkResult r =
      s_real_wait(device, n, fences, all, std::min<uint64_t>(timeout, 20'000'000'000));
  if (r == VK_TIMEOUT) ++s_timeouts;
  return r;
}

// The staging buffer grows for a bigger CPU-written frame three presents
// after the last one, at the same frame index: the frame that last read it
// is over (its fence was waited for when this frame began), and nothing
// waits for the fence of the frame being recorded.
TEST_F(Presents, TheStagingBufferGrowsWithoutWaitingForTheFrameBeingRecorded) {
  auto r = Make(Offscreen());
  s_real_wait = gpu::vulkan::vkWaitForFences;
  gpu::vulkan::vkWaitForFences = BoundedWait;
  s_timeouts = 0;
  r->Present(LinearSurface(*heap_, 640, 480));
  r->Present(gpu::Surface{});
  r->Present(gpu::Surface{});
  const gpu::Surface big = LinearSurface(*heap_, 2112, 2112);  // over the first 16 MB
  for (uint32_t i = 0; i < 2112 * 2112; ++i) guest::Write32(big.data + 4 * i, 0xFF00FF00);
  EXPECT_EQ(Middle(PresentAndRead(*r, big)), 0xFF00FF00u);
  EXPECT_EQ(s_timeouts, 0u);
  gpu::vulkan::vkWaitForFences = s_real_wait;
}

}  // namespace
}  // namespace vulkan_test
