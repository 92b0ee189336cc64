// The bare loop that the title benchmark sets beside the program: a process
// of its own that makes the renderer as the program does (SDL's video, a
// borderless window of the program's output size, the Vulkan renderer on a
// 640x480 back buffer behind the recording thread, the program's frame
// limiter and settings) and draws nothing but a clear per frame.
//   title_bare_loop <folder> <presents>
// It logs "bare loop: N presents made" after its first and its last present
// in <folder>/logs/bare_loop.log, on the clock of the program's log (from
// the process's start), and ends with status 0.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/support/guest_space.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/gpu/recorder/threaded.h"
#include "runtime/gpu/vulkan/backend.h"
#include "tests/vulkan/guest_scene.h"

namespace {

namespace fs = std::filesystem;

int Fail(const char* what) {
  logx::Write(logx::kError, "bare loop: %s", what);
  return 1;
}

int Loop(const fs::path& folder, int presents) {
  benchsupport::EnsureGuestSpace();
  vulkan_test::GuestHeap heap(0x400000);
  const gpu::Surface target = vulkan_test::LinearSurface(heap, 640, 480);
  const gpu::Surface depth = vulkan_test::LinearSurface(heap, 640, 480, 0x2E);
  const gpu::State state = vulkan_test::BaseState(target, depth);
  // What the program holds its title to.
  app::Get().frame_cap = 60;
  app::Get().vsync = true;

  gpu::vulkan::Options options;
  options.shader_cache = (folder / "bare_shader.cache").string();
  options.pipeline_cache = (folder / "bare_pipeline.cache").string();
  fs::remove(options.shader_cache);
  fs::remove(options.pipeline_cache);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(SDL_GetError());
  const auto [width, height] = app::Output();
  options.window = SDL_CreateWindow("tarnwick bare loop", 0, 0, static_cast<int>(width),
                                    static_cast<int>(height),
                                    SDL_WINDOW_BORDERLESS | SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
  if (!options.window) return Fail(SDL_GetError());
  std::unique_ptr<gpu::Backend> renderer = std::make_unique<gpu::vulkan::VulkanBackend>(options);
  if (!renderer->Init(640, 480)) return Fail("the Vulkan renderer did not start");
  renderer = gpu::CreateThreadedBackend(std::move(renderer));
  for (int frame = 1; frame <= presents; ++frame) {
    SDL_PumpEvents();
    renderer->Clear(state, 0, nullptr, 0xF3, 0xFF203040, 1.0f, 0);
    renderer->Present(target);
    // Where the program logs its scripted-run lines: after the present,
    // before the frame limiter's wait.
    if (frame == 1 || frame == presents)
      logx::Write(logx::kInfo, "bare loop: %d presents made", frame);
    app::Pace();
  }
  logx::Flush();
  renderer.reset();
  SDL_DestroyWindow(options.window);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int presents = argc == 3 ? std::atoi(argv[2]) : 0;
  if (presents < 1) {
    std::fprintf(stderr, "usage: title_bare_loop <folder> <presents>\n");
    return 2;
  }
  logx::Init((fs::path(argv[1]) / "logs").string(), "bare_loop", false);
  return Loop(argv[1], presents);
}
