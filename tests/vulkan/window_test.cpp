// The renderer on a real SDL2 window under Xvfb: the same pictures as
// offscreen, read back from the swap chain, and a resize.
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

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
