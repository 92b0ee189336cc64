// The Vulkan renderer on lavapipe, offscreen, each figure beside its plain
// equivalent from the same run:
//   frames of the test scene beside frames of a bare clear and present;
//   one steady draw's recording beside a bare vkCmdDraw;
//   start-up with warm caches beside start-up with cold ones.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/support/guest_space.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/vulkan/backend.h"
#include "tests/vulkan/scene.h"

namespace {

using namespace gpu::vulkan;
namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path s_folder = [] {
    fs::path p = fs::temp_directory_path() / "tarnwick-vulkan-bench";
    fs::create_directories(p);
    return p;
  }();
  return s_folder;
}

Options BenchOptions() {
  Options o;
  o.offscreen = true;
  o.shader_cache = (Folder() / "vk_shader.cache").string();
  o.pipeline_cache = (Folder() / "vk_pipeline.cache").string();
  return o;
}

struct World {
  std::unique_ptr<vulkan_test::GuestHeap> heap;
  vulkan_test::Scene scene;
  // A 2x2-pixel quad: per-draw cost is recording, not rasterising.
  gpu::State tiny;
};

World& Guest() {
  static World s_world = [] {
    benchsupport::EnsureGuestSpace();
    app::Get().width = 1280;
    app::Get().height = 960;
    World w;
    w.heap = std::make_unique<vulkan_test::GuestHeap>();
    w.scene = vulkan_test::MakeScene(*w.heap);
    w.tiny = w.scene.base;
    vulkan_test::ScreenQuad(w.tiny, *w.heap, 10, 10, 2, 2, 0xFFFFFFFF);
    return w;
  }();
  return s_world;
}

std::unique_ptr<VulkanBackend> Renderer() {
  auto r = std::make_unique<VulkanBackend>(BenchOptions());
  if (!r->Init(640, 480)) return nullptr;
  return r;
}

void BM_SceneFrame(benchmark::State& st) {
  World& w = Guest();
  auto r = Renderer();
  if (!r) return st.SkipWithError("no Vulkan device");
  for (auto _ : st) {
    vulkan_test::DrawScene(*r, w.scene);
    r->Present(w.scene.target);
  }
  st.SetItemsProcessed(st.iterations());  // frames
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareClearAndPresent(benchmark::State& st) {
  World& w = Guest();
  auto r = Renderer();
  if (!r) return st.SkipWithError("no Vulkan device");
  for (auto _ : st) {
    r->Clear(w.scene.base, 0, nullptr, 0xF3, 0xFF203040, 1.0f, 0);
    r->Present(w.scene.target);
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_BareClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame's command buffer, taken from the renderer's first draw call.
VkCommandBuffer s_cmd = VK_NULL_HANDLE;
PFN_vkCmdDraw s_real_draw = nullptr;
VKAPI_ATTR void VKAPI_CALL NoteDraw(VkCommandBuffer cmd, uint32_t a, uint32_t b, uint32_t c,
                                    uint32_t d) {
  s_cmd = cmd;
  s_real_draw(cmd, a, b, c, d);
}

constexpr int kDrawsPerFrame = 20000;

void BM_SteadyDraw(benchmark::State& st) {
  World& w = Guest();
  auto r = Renderer();
  if (!r) return st.SkipWithError("no Vulkan device");
  int in_frame = 0;
  for (auto _ : st) {
    r->Draw(w.tiny, gpu::kTriangleStrip, 0, 4, nullptr);
    if (++in_frame == kDrawsPerFrame) {
      st.PauseTiming();
      r->Present(w.scene.target);
      in_frame = 0;
      st.ResumeTiming();
    }
  }
  r->Present(w.scene.target);
}
BENCHMARK(BM_SteadyDraw)->MinTime(0.2);

void BM_BareCmdDraw(benchmark::State& st) {
  World& w = Guest();
  auto r = Renderer();
  if (!r) return st.SkipWithError("no Vulkan device");
  s_real_draw = gpu::vulkan::vkCmdDraw;
  gpu::vulkan::vkCmdDraw = NoteDraw;
  auto open = [&] { r->Draw(w.tiny, gpu::kTriangleStrip, 0, 4, nullptr); };
  open();
  gpu::vulkan::vkCmdDraw = s_real_draw;
  int in_frame = 0;
  for (auto _ : st) {
    gpu::vulkan::vkCmdDraw(s_cmd, 4, 1, 0, 0);
    if (++in_frame == kDrawsPerFrame) {
      st.PauseTiming();
      r->Present(w.scene.target);
      open();
      in_frame = 0;
      st.ResumeTiming();
    }
  }
  r->Present(w.scene.target);
}
BENCHMARK(BM_BareCmdDraw)->MinTime(0.2);

void StartUp(benchmark::State& st, bool warm) {
  World& w = Guest();
  for (auto _ : st) {
    if (!warm) {
      st.PauseTiming();
      fs::remove(Folder() / "vk_shader.cache");
      fs::remove(Folder() / "vk_pipeline.cache");
      st.ResumeTiming();
    }
    auto r = Renderer();
    if (!r) return st.SkipWithError("no Vulkan device");
    vulkan_test::DrawScene(*r, w.scene);
    r->Present(w.scene.target);
    r.reset();  // saves the caches for the next warm start
  }
}

void BM_StartUpCold(benchmark::State& st) {
  StartUp(st, false);
}
BENCHMARK(BM_StartUpCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StartUpWarm(benchmark::State& st) {
  StartUp(st, true);
}
BENCHMARK(BM_StartUpWarm)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
