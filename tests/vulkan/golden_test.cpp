/*
 * Renders the shared test scene off screen and compares the pictures read back with stored ones,
 * once plain and once with the settings window drawn over it.
 */
#include <imgui.h>

#include "tests/vulkan/renderer_fixture.h"
#include "tests/vulkan/scene.h"

namespace vulkan_test {
namespace {

using GoldenFrames = RendererTest;

TEST_F(GoldenFrames, SceneAndCpuFrontBufferMatchStoredPictures) {
  auto r = Make(Offscreen());
  const Scene scene = MakeScene(*heap_);
  DrawScene(*r, scene);
  EXPECT_TRUE(MatchesGolden(PresentAndRead(*r, scene.target), "scene"));
  EXPECT_TRUE(MatchesGolden(PresentAndRead(*r, scene.cpu_front), "cpu_front"));
}

TEST_F(GoldenFrames, UiWindowIsDrawnThroughTheTitleCallback) {
  ImGui::CreateContext();
  // A null name keeps ImGui from loading or saving window layout, so an earlier run cannot move
  // the window.
  ImGui::GetIO().IniFilename = nullptr;
  int calls = 0;
  gpu::vulkan::Options o = Offscreen();
  o.ui = [&calls](double fps) {
    ++calls;
    DrawSettingsWindow(fps);
  };
  EXPECT_TRUE(MatchesGolden(SceneForThreeFrames(o), "scene_ui"));
  EXPECT_EQ(calls, 3);
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace vulkan_test
