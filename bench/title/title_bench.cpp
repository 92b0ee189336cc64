// The whole program on the synthetic title beside a bare clear-and-present
// loop of the same renderer, in one run: the program's time to its first
// present and its frames per second of wall time, each beside the bare
// loop's figure and as a ratio to it.
//
// Both draw into a window on the same X display with Vulkan on the software
// device, so the benchmark runs under a virtual X server:
//   export VK_DRIVER_FILES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
//   xvfb-run -a build/bench/title/title_bench --benchmark_repetitions=5
//
// Each iteration:
// - runs the program three times in a folder beside the title, as a player
//   starts it (sound on the dummy driver, messages answered yes), ending
//   after its 1st, its 300th and its 600th present. Each figure is the
//   program's own log clock (from its start) at its "presents made" line, so
//   neither the shell nor the program's shutdown is counted:
//     title_first_present_s  the 1st present (it follows device creation);
//     title_fps              the 599 frames from the 1st present to the 600th,
//                            start-up modules and loader included;
//     title_screen_fps       the 300 frames after the 300th, when only the
//                            title screen runs.
// - makes the bare loop in this process: SDL's video, a borderless window of
//   the program's output size, the Vulkan renderer (without the program's
//   recording thread) on a 640x480 back buffer, then Clear + Present per
//   frame, paced by the program's frame limiter with the program's settings
//   (60 frames, vsync). bare_first_present_s runs from the start of SDL's
//   video to the first present; bare_fps covers the 599 frames after it.
// The *_vs_bare counters are the program's figure over the bare loop's.
// The time column is the program's time to its 600th present.
// Neither keeps shader or pipeline caches between iterations: the program
// writes none in a run that it ends after N presents, and the bare loop's
// are removed first.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "bench/support/guest_space.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/gpu/vulkan/backend.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/session_bus.h"
#include "tests/vulkan/guest_scene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPresents = 600, kTitleScreen = 300;
// A run that takes longer than this has hung.
constexpr int kWallSeconds = 600;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The scratch folder with the title in assets/ and the program beside it,
// built once per process.
struct Title {
  Title() {
    built = Shell(std::string(TITLE_BUILDER) + " " + (folder / "assets").string() +
                  " > /dev/null") == 0;
    if (built) fs::copy_file(TARNWICK_PROGRAM, folder / "tarnwick");
  }
  fixtures::ScratchFolder folder;
  bool built = false;
};

Title& BuiltTitle() {
  static Title s_title;
  return s_title;
}

// The program's log time (seconds from its start) of its last present in a
// run that ends after `presents`; nothing when the run failed.
std::optional<double> RunProgram(const fs::path& folder, int presents, std::string& failure) {
  // Every run starts as the first: no saved data, no log of an earlier run.
  fs::remove_all(folder / "hdd");
  fs::remove_all(folder / "logs");
  const fs::path output = folder / "output.txt";
  std::ostringstream command;
  command << "cd " << folder << " && env -u SDL_VIDEODRIVER -u VK_INSTANCE_LAYERS"
          << " SDL_AUDIODRIVER=dummy TARNWICK_MESSAGE_ANSWER=yes"
          << " TARNWICK_STOP_AFTER_PRESENTS=" << presents << " timeout -k 10 " << kWallSeconds
          << " ./tarnwick > " << output << " 2>&1";
  const int status = Shell(command.str());
  const std::string log = Read(folder / "logs" / "tarnwick.log");
  const std::string line = "] scripted run: " + std::to_string(presents) + " presents made, ending";
  const size_t at = log.find(line);
  double seconds = 0;
  if (status != 0 || at == std::string::npos ||
      std::sscanf(log.c_str() + log.rfind('[', at), "[%lf]", &seconds) != 1) {
    failure = "the program's run of " + std::to_string(presents) + " presents ended with status " +
              std::to_string(status) + "; its output:\n" + Read(output);
    return std::nullopt;
  }
  return seconds;
}

struct BareFigures {
  double first_present = 0;  // seconds from the start of SDL's video
  double fps = 0;            // over the frames after the first
};

// The bare loop: a window, the renderer, and kPresents clears and presents.
std::optional<BareFigures> RunBareLoop(const fs::path& folder, std::string& failure) {
  benchsupport::EnsureGuestSpace();
  static vulkan_test::GuestHeap s_heap(0x400000);
  static const gpu::Surface s_target = vulkan_test::LinearSurface(s_heap, 640, 480);
  static const gpu::Surface s_depth = vulkan_test::LinearSurface(s_heap, 640, 480, 0x2E);
  static const gpu::State s_state = vulkan_test::BaseState(s_target, s_depth);
  app::Get().frame_cap = 60;
  app::Get().vsync = true;

  gpu::vulkan::Options options;
  options.shader_cache = (folder / "bare_shader.cache").string();
  options.pipeline_cache = (folder / "bare_pipeline.cache").string();
  fs::remove(options.shader_cache);
  fs::remove(options.pipeline_cache);

  const Clock::time_point start = Clock::now();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    failure = std::string("no SDL video: ") + SDL_GetError();
    return std::nullopt;
  }
  const auto [width, height] = app::Output();
  options.window =
      SDL_CreateWindow("tarnwick bench", 0, 0, static_cast<int>(width), static_cast<int>(height),
                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
  std::optional<BareFigures> figures;
  if (!options.window) {
    failure = std::string("no window: ") + SDL_GetError();
  } else {
    auto renderer = std::make_unique<gpu::vulkan::VulkanBackend>(options);
    if (!renderer->Init(640, 480)) {
      failure = "the Vulkan renderer did not start";
    } else {
      Clock::time_point first{};
      for (int frame = 1; frame <= kPresents; ++frame) {
        SDL_PumpEvents();
        renderer->Clear(s_state, 0, nullptr, 0xF3, 0xFF203040, 1.0f, 0);
        renderer->Present(s_target);
        app::Pace();
        if (frame == 1) first = Clock::now();
      }
      figures =
          BareFigures{Seconds(first - start), (kPresents - 1) / Seconds(Clock::now() - first)};
    }
    renderer.reset();
    SDL_DestroyWindow(options.window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return figures;
}

void BM_TitleBesideBareLoop(benchmark::State& st) {
  // Both this process and the program's: the virtual display has no
  // session bus, and a window needs a real video driver.
  harness::UseNoSessionBus();
  ::unsetenv("SDL_VIDEODRIVER");
  Title& title = BuiltTitle();
  if (!title.built) return st.SkipWithError("the title builder failed");
  std::string failure;
  for (auto _ : st) {
    const fs::path& folder = title.folder.path();
    const std::optional<double> first = RunProgram(folder, 1, failure);
    const std::optional<double> middle =
        first ? RunProgram(folder, kTitleScreen, failure) : std::nullopt;
    const std::optional<double> last =
        middle ? RunProgram(folder, kPresents, failure) : std::nullopt;
    const std::optional<BareFigures> bare = last ? RunBareLoop(folder, failure) : std::nullopt;
    if (!bare) {
      st.SkipWithError(failure.c_str());
      break;
    }
    const double fps = (kPresents - 1) / (*last - *first);
    const double screen_fps = (kPresents - kTitleScreen) / (*last - *middle);
    st.SetIterationTime(*last);
    st.counters["title_first_present_s"] = *first;
    st.counters["bare_first_present_s"] = bare->first_present;
    st.counters["first_present_vs_bare"] = *first / bare->first_present;
    st.counters["title_fps"] = fps;
    st.counters["bare_fps"] = bare->fps;
    st.counters["fps_vs_bare"] = fps / bare->fps;
    st.counters["title_screen_fps"] = screen_fps;
    st.counters["title_screen_fps_vs_bare"] = screen_fps / bare->fps;
  }
}
BENCHMARK(BM_TitleBesideBareLoop)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
