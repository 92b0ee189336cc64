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
// Each iteration starts three processes in a folder beside the title, with
// the same environment (sound on the dummy driver, messages answered yes, no
// session bus, no validation layer). Every time is a process's own log clock
// (from its start) at one of its lines, so neither the shell nor a
// process's shutdown is counted.
// - The program, as a player starts it, twice: once ending after its 1st
//   present, once after its 600th with the picture of its 300th taken.
//     title_first_present_s  its 1st present (it follows device creation);
//     title_fps              the 599 frames from the 1st present (short run)
//                            to the 600th (long run), start-up modules and
//                            loader included;
//     title_screen_fps       the 300 frames after the 300th picture was
//                            written (long run), when the title screen runs.
// - The bare loop (title_bare_loop): the renderer made the program's way in a
//   window of the program's size, paced as the program is, with a Clear and
//   a Present per frame, 600 times.
//     bare_first_present_s   its 1st present;
//     bare_fps               the 599 frames after it.
// The *_vs_bare counters are the program's figure over the bare loop's.
// The time column is the program's time to its 600th present.
// No run keeps shader or pipeline caches for the next: the program writes
// none in a run that it ends after N presents, and the bare loop removes
// its own first. A machine busy with other work moves every figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/fixtures/processes.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/session_bus.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPresents = 600, kTitleScreen = 300;
// A run that takes longer than this has hung.
constexpr int kWallSeconds = 600;

// The scratch folder with the title in assets/ and the program beside it,
// built once per process.
struct Title {
  Title() {
    built = fixtures::Shell(std::string(TITLE_BUILDER) + " " + (folder / "assets").string() +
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

// The log time (seconds from the process's start) of the line that holds
// `text`, or a negative number.
double LogTime(const std::string& log, const std::string& text) {
  const size_t at = log.find("] " + text);
  double seconds = -1;
  if (at == std::string::npos ||
      std::sscanf(log.c_str() + log.rfind('[', at), "[%lf]", &seconds) != 1)
    return -1;
  return seconds;
}

// Runs `command` in the folder with `settings` in its environment and
// returns the log it wrote as logs/<log>.log; nothing when it failed.
std::optional<std::string> Run(const fs::path& folder, const std::string& settings,
                               const std::string& command, const std::string& log,
                               std::string& failure) {
  // Every run starts as the first: no saved data, no log of an earlier run.
  fs::remove_all(folder / "hdd");
  fs::remove_all(folder / "logs");
  const fs::path output = folder / "output.txt";
  std::ostringstream line;
  line << "cd " << folder << " && env " << settings << " timeout -k 10 " << kWallSeconds << " "
       << command << " > " << output << " 2>&1";
  const int status = fixtures::Shell(line.str());
  if (status != 0) {
    failure = command + " " + settings + " ended with status " + std::to_string(status) +
              "; its output:\n" + fixtures::ReadFile(output);
    return std::nullopt;
  }
  return fixtures::ReadFile(folder / "logs" / (log + ".log"));
}

struct Figures {
  double first_present = 0;  // seconds
  double last_present = 0;   // seconds
  double fps = 0;            // from the 1st present to the last
  double screen_fps = 0;     // the program's, after the picture
};

std::optional<Figures> RunProgram(const fs::path& folder, std::string& failure) {
  const std::string ended = " presents made, ending";
  const std::optional<std::string> short_run =
      Run(folder, "TARNWICK_STOP_AFTER_PRESENTS=1", "./tarnwick", "tarnwick", failure);
  if (!short_run) return std::nullopt;
  std::ostringstream settings;
  settings << "TARNWICK_STOP_AFTER_PRESENTS=" << kPresents
           << " TARNWICK_CAPTURE_PRESENT=" << kTitleScreen
           << " TARNWICK_CAPTURE_FILE=" << (folder / "picture.png");
  const std::optional<std::string> long_run =
      Run(folder, settings.str(), "./tarnwick", "tarnwick", failure);
  if (!long_run) return std::nullopt;
  const double first = LogTime(*short_run, "scripted run: 1" + ended);
  const double picture =
      LogTime(*long_run, "scripted run: present " + std::to_string(kTitleScreen) + " (");
  const double last = LogTime(*long_run, "scripted run: " + std::to_string(kPresents) + ended);
  if (first < 0 || picture < 0 || last < 0) {
    failure = "a scripted-run line is missing from the program's log:\n" + *long_run;
    return std::nullopt;
  }
  return Figures{first, last, (kPresents - 1) / (last - first),
                 (kPresents - kTitleScreen) / (last - picture)};
}

std::optional<Figures> RunBareLoop(const fs::path& folder, std::string& failure) {
  const std::optional<std::string> log = Run(
      folder, "", std::string(BARE_LOOP) + " . " + std::to_string(kPresents), "bare_loop", failure);
  if (!log) return std::nullopt;
  const double first = LogTime(*log, "bare loop: 1 presents made");
  const double last = LogTime(*log, "bare loop: " + std::to_string(kPresents) + " presents made");
  if (first < 0 || last < 0) {
    failure = "a line is missing from the bare loop's log:\n" + *log;
    return std::nullopt;
  }
  return Figures{first, last, (kPresents - 1) / (last - first), 0};
}

void BM_TitleBesideBareLoop(benchmark::State& st) {
  // For every process started here: the virtual display has no session
  // bus, a window needs a real video driver, sound goes to the dummy
  // driver, messages are answered, and no validation layer runs.
  harness::UseNoSessionBus();
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("VK_INSTANCE_LAYERS");
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  Title& title = BuiltTitle();
  if (!title.built) return st.SkipWithError("the title builder failed");
  std::string failure;
  for (auto _ : st) {
    const fs::path& folder = title.folder.path();
    const std::optional<Figures> program = RunProgram(folder, failure);
    const std::optional<Figures> bare = program ? RunBareLoop(folder, failure) : std::nullopt;
    if (!bare) {
      st.SkipWithError(failure.c_str());
      break;
    }
    st.SetIterationTime(program->last_present);
    st.counters["title_first_present_s"] = program->first_present;
    st.counters["bare_first_present_s"] = bare->first_present;
    st.counters["first_present_vs_bare"] = program->first_present / bare->first_present;
    st.counters["title_fps"] = program->fps;
    st.counters["bare_fps"] = bare->fps;
    st.counters["fps_vs_bare"] = program->fps / bare->fps;
    st.counters["title_screen_fps"] = program->screen_fps;
    st.counters["title_screen_fps_vs_bare"] = program->screen_fps / bare->fps;
  }
}
BENCHMARK(BM_TitleBesideBareLoop)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
