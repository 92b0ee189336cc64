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

}  // namespace
}  // namespace vulkan_test
