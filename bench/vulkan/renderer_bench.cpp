// The Vulkan renderer on lavapipe, offscreen, each figure beside its plain
// equivalent from the same run:
//   frames of the test scene beside frames of a bare clear and present;
//   one steady draw's recording beside a bare vkCmdDraw;
//   start-up with warm caches beside start-up with cold ones.
// The "Beside" benchmarks time the figure and its plain equivalent in
// alternation and print their ratio as the counter "x_plain":
//   a 1,000-draw frame (the scene, then small quads) beside a bare clear and
//   present;
//   batches of steady draws (with and without a contents number), and of
//   draws that change only their texture, beside as many bare vkCmdDraw calls (into a second
//   renderer's command buffer), each after a memcpy of the draw's vertex bytes;
//   a depth buffer's lock (its read-back into guest memory) at render scales
//   1, 2 and 4 beside a memcpy of the guest's bytes, as "of_memcpy".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/guest_space.h"
#include "bench/support/side_by_side.h"
#include "bench/support/thread_clock.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/gpu/formats/format_table.h"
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
  // The same quad without a contents number: its state is compared byte by
  // byte with the previous draw's.
  gpu::State untold;
  // The quad textured by one of two 16x16 textures of one format.
  gpu::State textured[2];
  // Small quads at 100 places, for a frame of many draws.
  std::vector<gpu::State> quads;
  uint32_t tiny_vertex_bytes = 0;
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
    for (gpu::State& s : w.textured) {
      s = w.tiny;
      vulkan_test::ModulateStage0(s, vulkan_test::LinearSurface(*w.heap, 16, 16).resource);
    }
    for (int i = 0; i < 100; ++i) {
      gpu::State q = w.scene.base;
      vulkan_test::ScreenQuad(q, *w.heap, static_cast<float>(6 * (i % 100)),
                              static_cast<float>(200 + 6 * (i / 100)), 4, 4,
                              0xFF000000u | 0x020304u * i);
      w.quads.push_back(q);
    }
    // Contents numbers, as the render thread's state carries them: the
    // game's draws reach the renderer through it.
    uint64_t contents = 0;
    w.tiny.contents = ++contents;
    w.untold = w.tiny;
    w.untold.contents = 0;
    for (gpu::State& s : w.textured) s.contents = ++contents;
    for (gpu::State& q : w.quads) q.contents = ++contents;
    gpu::Assembled a;
    if (!gpu::Assemble(w.tiny, gpu::kTriangleStrip, 0, 4, nullptr, a)) std::abort();
    for (uint32_t s = 0; s < a.stream_count; ++s) w.tiny_vertex_bytes += a.streams[s].size;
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

constexpr int kDrawsPerFrameOfMany = 1000;
constexpr int kBatch = 100;

// The test scene topped up with small quads to 1,000 draws.
void DrawManyDrawFrame(VulkanBackend& r, const World& w) {
  vulkan_test::DrawScene(r, w.scene);
  const int rest = kDrawsPerFrameOfMany - static_cast<int>(w.scene.draws.size());
  for (int i = 0; i < rest; ++i)
    r.Draw(w.quads[i % w.quads.size()], gpu::kTriangleStrip, 0, 4, nullptr);
}

void BM_ManyDrawFrameBesideClearAndPresent(benchmark::State& st) {
  World& w = Guest();
  auto r = Renderer();
  if (!r) return st.SkipWithError("no Vulkan device");
  benchsupport::SideBySide side;
  for (auto _ : st) {
    const double before = side.subject_seconds();
    side.Subject([&] {
      DrawManyDrawFrame(*r, w);
      r->Present(w.scene.target);
      r->Flush();  // the frame's own rendering, and no other's
    });
    st.SetIterationTime(side.subject_seconds() - before);
    side.Plain([&] {
      r->Clear(w.scene.base, 0, nullptr, 0xF3, 0xFF203040, 1.0f, 0);
      r->Present(w.scene.target);
      r->Flush();
    });
  }
  side.Report(st, "x_plain");
  st.SetItemsProcessed(st.iterations());  // frames
}
BENCHMARK(BM_ManyDrawFrameBesideClearAndPresent)->Unit(benchmark::kMillisecond)->UseManualTime();

// The command buffer a draw records into, noted by the first vkCmdDraw
// after Catch(); the hook then takes itself out again.
PFN_vkCmdDraw s_draw_before_catch = nullptr;
VKAPI_ATTR void VKAPI_CALL CatchDraw(VkCommandBuffer cmd, uint32_t a, uint32_t b, uint32_t c,
                                     uint32_t d) {
  s_cmd = cmd;
  gpu::vulkan::vkCmdDraw = s_draw_before_catch;
  s_draw_before_catch(cmd, a, b, c, d);
}
void Catch() {
  s_draw_before_catch = gpu::vulkan::vkCmdDraw;
  gpu::vulkan::vkCmdDraw = CatchDraw;
}

// Batches of draws, each draw picked by `state_of`, beside as many bare
// vkCmdDraw calls after a memcpy of the quad's vertex bytes.
template <class StateOf>
void DrawsBesideBareDraws(benchmark::State& st, StateOf state_of) {
  World& w = Guest();
  // The bare draws go to a renderer of their own, so that their command
  // buffer holds nothing the measured draws recorded.
  auto r = Renderer(), bare = Renderer();
  if (!r || !bare) return st.SkipWithError("no Vulkan device");
  std::vector<uint8_t> from(w.tiny_vertex_bytes, 1), to(w.tiny_vertex_bytes);
  benchsupport::SideBySide side;
  int batches_in_frame = 0;
  for (auto _ : st) {
    r->Draw(state_of(-1), gpu::kTriangleStrip, 0, 4, nullptr);  // opens the frame's pass
    Catch();
    bare->Draw(w.tiny, gpu::kTriangleStrip, 0, 4, nullptr);
    const double before = side.subject_seconds();
    side.Subject([&] {
      for (int i = 0; i < kBatch; ++i) r->Draw(state_of(i), gpu::kTriangleStrip, 0, 4, nullptr);
    });
    st.SetIterationTime(side.subject_seconds() - before);
    side.Plain([&] {
      for (int i = 0; i < kBatch; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        gpu::vulkan::vkCmdDraw(s_cmd, 4, 1, 0, 0);
      }
    });
    if (++batches_in_frame == kDrawsPerFrame / kBatch) {
      r->Present(w.scene.target);
      bare->Present(w.scene.target);
      batches_in_frame = 0;
    }
  }
  r->Present(w.scene.target);
  bare->Present(w.scene.target);
  side.Report(st, "x_plain");
  st.SetItemsProcessed(st.iterations() * kBatch);  // draws
}

void BM_SteadyDrawsBesideBareDraws(benchmark::State& st) {
  const World& w = Guest();
  DrawsBesideBareDraws(st, [&w](int) -> const gpu::State& { return w.tiny; });
}
BENCHMARK(BM_SteadyDrawsBesideBareDraws)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_SteadyUntoldDrawsBesideBareDraws(benchmark::State& st) {
  const World& w = Guest();
  DrawsBesideBareDraws(st, [&w](int) -> const gpu::State& { return w.untold; });
}
BENCHMARK(BM_SteadyUntoldDrawsBesideBareDraws)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_TextureChangeDrawsBesideBareDraws(benchmark::State& st) {
  const World& w = Guest();
  DrawsBesideBareDraws(st, [&w](int i) -> const gpu::State& { return w.textured[i & 1]; });
}
BENCHMARK(BM_TextureChangeDrawsBesideBareDraws)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The game's lens flare locks its depth buffer every frame. A 640x480 D24S8
// depth buffer is drawn into once (a clear and a quad), then each iteration
// locks it (Sync of its address, as the render thread replays a lock),
// timed on this thread's processor clock, so the wait for the device is
// left out; beside it a memcpy of the guest's 1.2 MB.
//   lock_cpu_us  the lock's processor time on the calling thread;
//   memcpy_us    a memcpy of the guest's bytes;
//   of_memcpy    their ratio;
//   gpu_bytes    bytes the lock copies from the device to the host.
// The lock benchmark's colour and depth surfaces and its quad, made once:
// the benchmark runs again for every scale, every repetition and every
// estimate of its iterations, and the scene heap never takes memory back.
struct LockScene {
  static constexpr uint32_t kWidth = 640, kHeight = 480;
  gpu::Surface target, depth;
  gpu::State quad;
};

const LockScene& LockSurfaces() {
  static const LockScene s_scene = [] {
    World& w = Guest();
    LockScene scene;
    scene.target = vulkan_test::LinearSurface(*w.heap, LockScene::kWidth, LockScene::kHeight);
    scene.depth = vulkan_test::LinearSurface(*w.heap, LockScene::kWidth, LockScene::kHeight,
                                             gpu::kFormatLinD24S8);
    scene.quad = vulkan_test::BaseState(scene.target, scene.depth);
    vulkan_test::ScreenQuad(scene.quad, *w.heap, 100, 50, 200, 100, 0xFFFFFFFF);
    return scene;
  }();
  return s_scene;
}

void BM_DepthLockBesideMemcpy(benchmark::State& st) {
  const LockScene& scene = LockSurfaces();
  const float scale = static_cast<float>(st.range(0));
  app::Get().render_scale = static_cast<uint32_t>(st.range(0));
  auto r = Renderer();
  if (!r) return st.SkipWithError("no Vulkan device");
  constexpr uint32_t kBytes = LockScene::kWidth * LockScene::kHeight * 4;
  const gpu::Surface& target = scene.target;
  const gpu::Surface& depth = scene.depth;
  const gpu::State& s = scene.quad;
  r->Present(target);  // takes up the render scale
  if (r->render_scale() != scale) return st.SkipWithError("the render scale was not taken up");
  r->Clear(s, 0, nullptr, 0xF3, 0xFF000000, 1.0f, 0x5A);
  r->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);

  std::vector<uint8_t> from(kBytes, 1), to(kBytes);
  int64_t lock_ns = 0, copy_ns = 0;
  uint64_t locks = 0;
  const uint64_t copied_before = r->counters().readback_bytes;
  for (auto _ : st) {
    const int64_t start = benchsupport::ThreadCpuNs();
    r->Sync(depth.data, 0);
    const int64_t locked = benchsupport::ThreadCpuNs();
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const int64_t copied = benchsupport::ThreadCpuNs();
    lock_ns += locked - start;
    copy_ns += copied - locked;
    ++locks;
    st.SetIterationTime(static_cast<double>(locked - start) / 1e9);
    if (locks % 60 == 0) {
      r->Present(target);
      r->Draw(s, gpu::kTriangleStrip, 0, 4, nullptr);
    }
  }
  const uint64_t copied_bytes = r->counters().readback_bytes - copied_before;
  r->Present(target);
  app::Get().render_scale = 1;
  st.counters["lock_cpu_us"] = static_cast<double>(lock_ns) / static_cast<double>(locks) / 1e3;
  st.counters["memcpy_us"] = static_cast<double>(copy_ns) / static_cast<double>(locks) / 1e3;
  st.counters["of_memcpy"] = copy_ns > 0 ? static_cast<double>(lock_ns) / copy_ns : 0.0;
  st.counters["gpu_bytes"] = static_cast<double>(copied_bytes) / static_cast<double>(locks);
}
// A fixed count of locks: the manual time counts only the lock's own thread
// time, a small part of each lock's wait for its read-back on the software
// device, so a count picked from it runs for many minutes at scale 4.
BENCHMARK(BM_DepthLockBesideMemcpy)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(120)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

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
