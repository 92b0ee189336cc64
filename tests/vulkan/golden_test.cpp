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
  ImGui::GetIO().IniFilename = nullptr;
  int calls = 0;
  gpu::vulkan::Options o = Offscreen();
  o.ui = [&calls](double) {
    ++calls;
    ImGui::SetNextWindowPos(ImVec2(40, 40));
    ImGui::SetNextWindowSize(ImVec2(320, 120));
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::Text("Render scale 1x");
    ImGui::End();
  };
  {
    auto r = Make(o);
    const Scene scene = MakeScene(*heap_);
    Picture p;
    for (int frame = 0; frame < 3; ++frame) {
      DrawScene(*r, scene);
      p = PresentAndRead(*r, scene.target);
    }
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(MatchesGolden(p, "scene_ui"));
  }
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace vulkan_test
