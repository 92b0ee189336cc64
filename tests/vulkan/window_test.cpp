// The renderer on a real SDL2 window under Xvfb: the same pictures as
// offscreen, read back from the swap chain, and a resize.
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <gmock/gmock.h>

#include "runtime/app/renderer/renderer_failure.h"
#include "runtime/gpu/backend/create.h"
#include "tests/harness/session_bus.h"
#include "tests/vulkan/renderer_fixture.h"
#include "tests/vulkan/scene.h"

namespace vulkan_test {
namespace {

using namespace gpu::vulkan;

// The window as Windows reports it while minimised: its surface is 0x0, with
// no larger extent allowed, and its swap chain out of date. Made after the
// renderer's Init.
class Minimised {
 public:
  Minimised() {
    s_real = vkGetPhysicalDeviceSurfaceCapabilitiesKHR;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR = &Capabilities;
  }
  ~Minimised() {
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR = s_real;
    s_on = false;
  }
  Minimised(const Minimised&) = delete;
  Minimised& operator=(const Minimised&) = delete;
  void Set(bool on) {
    s_on = on;
    out_of_date_.Refuse(on ? UINT32_MAX : 0);
  }

 private:
  static VkResult VKAPI_PTR Capabilities(VkPhysicalDevice device, VkSurfaceKHR surface,
                                         VkSurfaceCapabilitiesKHR* caps) {
    const VkResult r = s_real(device, surface, caps);
    if (s_on) caps->currentExtent = caps->minImageExtent = caps->maxImageExtent = {0, 0};
    return r;
  }
  static inline PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR s_real = nullptr;
  static inline bool s_on = false;
  Refusal<&vkAcquireNextImageKHR> out_of_date_{VK_ERROR_OUT_OF_DATE_KHR};
};

class Window : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    harness::UseNoSessionBus();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ =
        SDL_CreateWindow("tarnwick test", 0, 0, 1280, 720, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    Pump();
  }
  void TearDown() override {
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    RendererTest::TearDown();
  }
  Options OnWindow() const {
    Options o = Offscreen();
    o.offscreen = false;
    o.window = window_;
    return o;
  }
  static void Pump() {
    SDL_Event e;
    for (int i = 0; i < 10; ++i) {
      while (SDL_PollEvent(&e)) {
      }
      SDL_Delay(10);
    }
  }

  // Pictures shown by one present whose swap chain is out of date and whose
  // remaking `Slot` refuses once, then by the next one, which must show the
  // scene at the window's size.
  template <auto* Slot>
  auto RemakeRefusedOnce(VulkanBackend& r, const Scene& scene) {
    struct {
      uint64_t refused, next;
    } shown{};
    CallCounter<&vkQueuePresentKHR> presents;
    {
      Refusal<&vkAcquireNextImageKHR> out_of_date(VK_ERROR_OUT_OF_DATE_KHR, 1);
      Refusal<Slot> refused(VK_ERROR_OUT_OF_DEVICE_MEMORY);
      DrawScene(r, scene);
      refused.Refuse(1);
      r.Present(scene.target);
      shown.refused = presents.calls();
    }
    DrawScene(r, scene);
    const Picture p = PresentAndRead(r, scene.target);
    shown.next = presents.calls() - shown.refused;
    EXPECT_EQ(p.width, 1280u);
    EXPECT_TRUE(MatchesGolden(p, "scene"));
    return shown;
  }

  SDL_Window* window_ = nullptr;
};

TEST_F(Window, SceneMatchesTheOffscreenPictures) {
  auto r = Make(OnWindow());
  ASSERT_EQ(r->extent().width, 1280u);
  ASSERT_EQ(r->extent().height, 720u);
  const Scene scene = MakeScene(*heap_);
  DrawScene(*r, scene);
  EXPECT_TRUE(MatchesGolden(PresentAndRead(*r, scene.target), "scene"));
  EXPECT_TRUE(MatchesGolden(PresentAndRead(*r, scene.cpu_front), "cpu_front"));
}

// A window made without Vulkan (as when the desktop's Vulkan has no driver):
// the start names that cause before the step it ends, claims no success,
// and the player's message names the cause. Success is claimed only once
// the start is complete.
TEST_F(Window, AStartSaysItsCauseBeforeItsStepAndClaimsSuccessOnlyOnceTrue) {
  SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
  ASSERT_NE(plain, nullptr) << SDL_GetError();
  // Only this test's lines: earlier tests in the process share the log.
  const size_t start = harness::LogText().size();
  Options o = OnWindow();
  o.window = plain;
  {
    gpu::vulkan::VulkanBackend failing(std::move(o));
    EXPECT_FALSE(failing.Init(640, 480));
  }
  const std::string message = app::RendererFailureText(app::RendererCause("vulkan: "));
  SDL_DestroyWindow(plain);
  const char kCause[] =
      "no Vulkan driver can show the game window (the video driver has no Vulkan)";
  std::string log = harness::LogText().substr(start);
  const size_t cause = log.find(std::string("error: vulkan: ") + kCause + "\n");
  const size_t step = log.find("error: vulkan: CreateInstance failed\n");
  ASSERT_NE(cause, std::string::npos) << log;
  ASSERT_NE(step, std::string::npos) << log;
  EXPECT_LT(cause, step);
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("created successfully")));
  EXPECT_THAT(message, ::testing::StartsWith(std::string("The renderer could not start: ") +
                                             kCause + ".\n"));

  auto working = Make(OnWindow());
  log = harness::LogText().substr(start);
  const size_t done = log.find("vulkan: native Vulkan backend initialized successfully\n");
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_NE(log.find("] gpu: Vulkan backend created successfully\n", done), std::string::npos);
}

TEST_F(Window, UiLayerThroughTheSdlPlatformLayer) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForVulkan(window_);
  Options o = OnWindow();
  o.ui = DrawSettingsWindow;
  EXPECT_TRUE(MatchesGolden(SceneForThreeFrames(o), "scene_ui"));
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

TEST_F(Window, ResizeRebuildsTheSwapChain) {
  auto r = Make(OnWindow());
  const Scene scene = MakeScene(*heap_);
  DrawScene(*r, scene);
  r->Present(scene.target);
  SDL_SetWindowSize(window_, 1024, 768);
  Pump();
  gpu::g_window_resized = true;
  DrawScene(*r, scene);
  r->Present(scene.target);
  EXPECT_FALSE(gpu::g_window_resized);
  EXPECT_EQ(r->extent().width, 1024u);
  EXPECT_EQ(r->extent().height, 768u);
  DrawScene(*r, scene);
  const Picture p = PresentAndRead(*r, scene.target);
  ASSERT_EQ(p.width, 1024u);
  // 4:3 fills a 4:3 window: the clear colour reaches the left edge.
  EXPECT_EQ(Pixel(p, 1, 700), 0xFF203040u);
}

// Minimised, the game goes on and nothing is shown; restored (the shell
// says the window was resized), the next present shows the frame at the
// window's size again.
TEST_F(Window, AMinimisedWindowShowsNothingUntilItIsRestored) {
  auto r = Make(OnWindow());
  Minimised window;
  CallCounter<&vkQueuePresentKHR> presents;
  const Scene scene = MakeScene(*heap_);
  DrawScene(*r, scene);
  r->Present(scene.target);
  ASSERT_EQ(presents.calls(), 1u);
  window.Set(true);
  for (int frame = 0; frame < 4; ++frame) {
    DrawScene(*r, scene);
    r->Present(scene.target);
  }
  EXPECT_EQ(presents.calls(), 1u);
  EXPECT_EQ(r->extent().width, 0u) << "no swap chain for a window without area";
  EXPECT_EQ(r->extent().height, 0u);
  window.Set(false);
  gpu::g_window_resized = true;
  DrawScene(*r, scene);
  const Picture p = PresentAndRead(*r, scene.target);
  EXPECT_EQ(presents.calls(), 2u);
  ASSERT_EQ(p.width, 1280u);
  ASSERT_EQ(p.height, 720u);
  EXPECT_TRUE(MatchesGolden(p, "scene"));
}

// A swap chain that cannot be made whole (the chain itself, or one of its
// framebuffers) is not used: that present shows nothing, the next one makes
// it again.
TEST_F(Window, ASwapChainThatCannotBeMadeIsMadeAtTheNextPresent) {
  auto r = Make(OnWindow());
  const Scene scene = MakeScene(*heap_);
  const auto chain = RemakeRefusedOnce<&vkCreateSwapchainKHR>(*r, scene);
  EXPECT_EQ(chain.refused, 0u) << "the swap chain";
  EXPECT_EQ(chain.next, 1u) << "the swap chain";
  const auto framebuffer = RemakeRefusedOnce<&vkCreateFramebuffer>(*r, scene);
  EXPECT_EQ(framebuffer.refused, 0u) << "a framebuffer";
  EXPECT_EQ(framebuffer.next, 1u) << "a framebuffer";
}

}  // namespace
}  // namespace vulkan_test
