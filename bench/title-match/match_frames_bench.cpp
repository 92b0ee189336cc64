// 600 frames of a match on the synthetic title, headless, beside a plain host
// loop of as many indirect calls as those frames made task calls.
//
// Each iteration runs title_match_frames (the program's own start with the
// call-recording renderer in place of Vulkan, see match_frames_main.cpp) in a
// folder beside the title, on SDL's offscreen video and dummy sound
// drivers, so no display, window system or GPU is needed:
//   build/bench/title-match/title_match_bench --benchmark_repetitions=5
// The pads take the program from power-on through the start-up load flow,
// the main menu and the selection screens into a round on the title's
// second stage (the route of the title's stage test: its lights, fog,
// animated parts, crate with its object script and introduction camera);
// the round has started before present 1100 and the frames after it, up to
// present 1700, are measured by the game's frame thread itself, unpaced. Through them port 0's
// fighter plays its effect moves again and again (fighter_effects.h): every 60 presents the spark
// move (B: emitters whose particles spawn children and emitters, a group
// leader, an orbit) and 30 presents later the effect-object move (B with
// back: a swept ribbon, a lens flare that stays for the round, a bolt
// cloud); neither hurts the other fighter, so the round goes on.
//   frame_cpu_us          the frame thread's processor time per frame
//                         (the time column: the 600 frames' total);
//   task_calls_per_frame  the task calls of a frame (walks and broadcast);
//   host_loop_us          a host loop making as many calls per frame
//                         through a table of function pointers, on this
//                         process's thread clock, in the same iteration;
//   frame_vs_host_loop    frame_cpu_us over host_loop_us;
//   draws_per_frame, tasks  the draws the renderer received per frame and
//                         the tasks in the ring at the last frame, to show
//                         what the frames hold.
// A run that is not in the match mode through the measured frames, or that
// ends any other way than after its last present, stops the benchmark with
// its log.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/thread_clock.h"
#include "bench/title-match/match_frames.h"
#include "runtime/cpu/context.h"
#include "tests/fixtures/processes.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/session_bus.h"
#include "tests/title/match_route.h"

namespace {

namespace fs = std::filesystem;
using namespace matchframes;

// A run that takes longer than this has hung.
constexpr int kWallSeconds = 600;
// The host loop is repeated until it has taken this much processor time.
constexpr int64_t kHostLoopNs = 50'000'000;

// The effect moves through the measured frames, in the pads' format.
std::string EffectMoves() {
  constexpr uint32_t kEvery = 60, kThen = 30, kHeld = 3;
  std::ostringstream pads;
  for (uint32_t at = kFirstPresent; at + kEvery <= kLastPresent; at += kEvery) {
    pads << at << " 0 b\n" << at + kHeld << " 0\n";
    pads << at + kThen << " 0 b left\n" << at + kThen + kHeld << " 0\n";
  }
  return pads.str();
}

// The scratch folder with the title in assets/, the program and the pads'
// route beside it, made once per process.
struct Title {
  Title() {
    built = fixtures::Shell(std::string(TITLE_BUILDER) + " " + (folder / "assets").string() +
                            " > /dev/null") == 0;
    if (!built) return;
    fs::copy_file(MATCH_FRAMES, folder / "title_match_frames");
    fs::copy_file(RENDER_FRAMES, folder / "title_render_frames");
    std::ofstream(folder / "pads.txt")
        << title::kToTheFighter << title::kConfirmTheSecondStage << EffectMoves();
  }
  fixtures::ScratchFolder folder;
  bool built = false;
};

Title& BuiltTitle() {
  static Title s_title;
  return s_title;
}

struct Figures {
  long long cpu_ns = 0;
  unsigned long long task_calls = 0, draws = 0, tasks = 0;
};

// What is wrong with the run's log, or nothing.
std::string Fault(const std::string& log) {
  for (const char* fault : {"guest trap", "has no recompiled function", "crash report",
                            "exception ", "is not on the disc"})
    if (log.find(fault) != std::string::npos) return std::string("the log names a ") + fault;
  const size_t begin = log.find(kBeginLine);
  if (begin == std::string::npos) return "the measured frames never began";
  const size_t mode = log.rfind("game: main-loop mode ", begin);
  if (mode == std::string::npos || log.compare(mode, 22, "game: main-loop mode 6") != 0)
    return "the measured frames began outside the match mode";
  if (log.find("game: main-loop mode ", begin) != std::string::npos)
    return "the mode changed during the measured frames";
  if (log.find("presents made, ending") == std::string::npos ||
      log.find("Exit (0)") == std::string::npos)
    return "the run did not end after its last present";
  return {};
}

// Runs `program` in `folder` on the pads' route for `presents` presents
// (with `before` ahead of it, e.g. a virtual display) and returns its log,
// or nothing with `failure` saying why.
std::optional<std::string> RunProgram(const fs::path& folder, const std::string& program,
                                      uint32_t presents, const std::string& before,
                                      std::string& failure) {
  // Every run starts as the first: no saved data, no log of an earlier run.
  fs::remove_all(folder / "hdd");
  fs::remove_all(folder / "logs");
  std::ostringstream command;
  command << "cd " << folder << " && env SDL_AUDIODRIVER=dummy TARNWICK_MESSAGE_ANSWER=yes"
          << " TARNWICK_PAD_SCRIPT=pads.txt TARNWICK_STOP_AFTER_PRESENTS=" << presents
          << " timeout -k 10 " << kWallSeconds << " " << before << " ./" << program
          << " > output.txt 2>&1";
  const int status = fixtures::Shell(command.str());
  std::string log = fixtures::ReadFile(folder / "logs" / "tarnwick.log");
  if (status != 0) {
    failure = program + " ended with status " + std::to_string(status) + "; its log:\n" + log +
              "\nits output:\n" + fixtures::ReadFile(folder / "output.txt");
    return std::nullopt;
  }
  if (const std::string fault = Fault(log); !fault.empty()) {
    failure = fault + "; the log:\n" + log;
    return std::nullopt;
  }
  return log;
}

std::optional<Figures> RunMatch(const fs::path& folder, std::string& failure) {
  const std::optional<std::string> log =
      RunProgram(folder, "title_match_frames", kLastPresent,
                 "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", failure);
  if (!log) return std::nullopt;
  Figures f;
  const size_t at = log->find(kFiguresLine);
  if (at == std::string::npos ||
      std::sscanf(log->c_str() + at, kFiguresFormat, &f.cpu_ns, &f.task_calls, &f.draws,
                  &f.tasks) != 4 ||
      f.cpu_ns <= 0) {
    failure = "the figures are missing from the log:\n" + *log;
    return std::nullopt;
  }
  return f;
}

// A task body that does nothing, reached only through the table.
void Trivial(X86Context& ctx, uint8_t*) {
  ctx.eax = ctx.ecx;
}

// Processor time per frame of a host loop that makes `per_frame` indirect
// calls a frame through a table of function pointers.
double HostLoopNsPerFrame(uint64_t per_frame) {
  X86Context ctx{};
  std::vector<X86Function> table(std::max<uint64_t>(per_frame, 1), &Trivial);
  benchmark::DoNotOptimize(table.data());
  uint64_t frames = 0;
  const int64_t start = benchsupport::ThreadCpuNs();
  int64_t spent = 0;
  do {
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      for (X86Function fn : table) {
        benchmark::DoNotOptimize(fn);
        fn(ctx, nullptr);
      }
      benchmark::ClobberMemory();
    }
    frames += kFrames;
    spent = benchsupport::ThreadCpuNs() - start;
  } while (spent < kHostLoopNs);
  return static_cast<double>(spent) / static_cast<double>(frames);
}

void BM_MatchFramesBesideHostLoop(benchmark::State& st) {
  // For the program started here: no session bus, no display, sound on the
  // dummy driver, messages answered.
  harness::UseNoSessionBus();
  Title& title = BuiltTitle();
  if (!title.built) return st.SkipWithError("the title builder failed");
  std::string failure;
  for (auto _ : st) {
    const std::optional<Figures> match = RunMatch(title.folder.path(), failure);
    if (!match) {
      st.SkipWithError(failure.c_str());
      break;
    }
    const double calls_per_frame = static_cast<double>(match->task_calls) / kFrames;
    const double frame_ns = static_cast<double>(match->cpu_ns) / kFrames;
    const double host_ns = HostLoopNsPerFrame(static_cast<uint64_t>(calls_per_frame + 0.5));
    st.SetIterationTime(static_cast<double>(match->cpu_ns) / 1e9);
    st.counters["frame_cpu_us"] = frame_ns / 1e3;
    st.counters["task_calls_per_frame"] = calls_per_frame;
    st.counters["host_loop_us"] = host_ns / 1e3;
    st.counters["frame_vs_host_loop"] = frame_ns / host_ns;
    st.counters["draws_per_frame"] = static_cast<double>(match->draws) / kFrames;
    st.counters["tasks"] = static_cast<double>(match->tasks);
  }
}
BENCHMARK(BM_MatchFramesBesideHostLoop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The same route with the real Vulkan renderer (on whatever device the
// loader offers: lavapipe here), in a window under a virtual X display
// without the validation layer: the render thread's processor time per
// frame beside the game's frame thread's, and how much of it is inside the
// Vulkan driver's calls (render_frames_main.cpp).
//   render_cpu_us     the render thread's processor time per frame;
//   render_driver_us  the part of it inside Vulkan device calls;
//   driver_share      their ratio;
//   game_cpu_us       the game's frame thread per frame, same frames;
//   driver_calls      Vulkan device calls per frame on the render thread;
//   timer_ns          what timing one call costs (taken off the figures).
void BM_RenderThreadFramesBesideGameThread(benchmark::State& st) {
  harness::UseNoSessionBus();
  Title& title = BuiltTitle();
  if (!title.built) return st.SkipWithError("the title builder failed");
  std::string failure;
  for (auto _ : st) {
    const std::optional<std::string> log =
        RunProgram(title.folder.path(), "title_render_frames", kRenderRunPresents,
                   "env -u SDL_VIDEODRIVER -u VK_INSTANCE_LAYERS xvfb-run -a", failure);
    if (!log) {
      st.SkipWithError(failure.c_str());
      break;
    }
    long long render_ns = 0, driver_ns = 0, game_ns = 0;
    unsigned long long calls = 0;
    double timer_ns = 0;
    const size_t render = log->find(kRenderFiguresLine), game = log->find(kGameFiguresLine);
    if (render == std::string::npos || game == std::string::npos ||
        std::sscanf(log->c_str() + render, kRenderFiguresFormat, &render_ns, &driver_ns, &calls,
                    &timer_ns) != 4 ||
        std::sscanf(log->c_str() + game, kGameFiguresFormat, &game_ns) != 1 || render_ns <= 0) {
      failure = "the figures are missing from the log:\n" + *log;
      st.SkipWithError(failure.c_str());
      break;
    }
    st.SetIterationTime(static_cast<double>(render_ns) / 1e9);
    const double frames = kLastPresent - kFirstPresent;
    st.counters["render_cpu_us"] = static_cast<double>(render_ns) / frames / 1e3;
    st.counters["render_driver_us"] = static_cast<double>(driver_ns) / frames / 1e3;
    st.counters["driver_share"] = static_cast<double>(driver_ns) / static_cast<double>(render_ns);
    st.counters["game_cpu_us"] = static_cast<double>(game_ns) / frames / 1e3;
    st.counters["driver_calls"] = static_cast<double>(calls) / frames;
    st.counters["timer_ns"] = timer_ns;
  }
}
BENCHMARK(BM_RenderThreadFramesBesideGameThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
