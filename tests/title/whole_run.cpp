#include "tests/title/whole_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/title/golden_compare.h"

namespace wholerun {

namespace fs = std::filesystem;

namespace {

// Generous: the sanitized build on two cores is many times slower than this
// machine's normal build. A run may ask for more (Options::wall_seconds).
constexpr int kWallSeconds = 900;

// TITLE_RUN_PROGRAM (a test-only switch) names what runs in place of the
// Linux program, copied into the run's folder as ./tarnwick: the Windows
// program's runs under wine (scripts/wine-title-program.sh).
std::string Program() {
  const char* program = std::getenv("TITLE_RUN_PROGRAM");
  return program && *program ? program : TARNWICK_PROGRAM;
}

// TITLE_RUN_GOLDEN names a folder of golden pictures in place of
// tests/title/golden (where a run's renderer has pictures of its own).
fs::path GoldenFolder() {
  const char* folder = std::getenv("TITLE_RUN_GOLDEN");
  return folder && *folder ? fs::path(folder) : fs::path(TITLE_GOLDEN);
}

// TITLE_RUN_LEFT_OUT leaves areas of named goldens out of their comparison
// (draws a run's renderer cannot make as the goldens show them):
// "<golden>:x0,y0,x1,y1[:x0,y0,x1,y1...]", several goldens separated by ';'.
std::vector<PictureArea> LeftOut(const std::string& name) {
  std::vector<PictureArea> areas;
  const char* text = std::getenv("TITLE_RUN_LEFT_OUT");
  std::istringstream goldens(text ? text : "");
  for (std::string entry; std::getline(goldens, entry, ';');) {
    std::istringstream parts(entry);
    std::string part;
    if (!std::getline(parts, part, ':') || part != name) continue;
    while (std::getline(parts, part, ':')) {
      PictureArea a{};
      if (std::sscanf(part.c_str(), "%d,%d,%d,%d", &a.x0, &a.y0, &a.x1, &a.y1) == 4)
        areas.push_back(a);
      else
        ADD_FAILURE() << "TITLE_RUN_LEFT_OUT: \"" << part << "\" is not x0,y0,x1,y1";
    }
  }
  return areas;
}

}  // namespace

std::string Command(const fixtures::ScratchFolder& folder, const Options& options,
                    const std::string& program, Result& run) {
  if (!fs::exists(folder / "tarnwick")) {
    if (fixtures::Shell(std::string(TITLE_BUILDER) + (options.faulting ? " --faulting " : " ") +
                        (folder / "assets").string() + " " + options.title_options) != 0) {
      ADD_FAILURE() << "the title could not be built";
      return "";
    }
    fs::copy_file(Program(), folder / "tarnwick");
  }
  fs::remove_all(folder / "logs");
  run.picture = folder / ("present" + std::to_string(options.capture) + ".png");
  std::ostringstream command;
  command << "cd " << folder.path() << " && env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy"
          << " VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation TARNWICK_MESSAGE_ANSWER=yes"
          << " TARNWICK_STOP_AFTER_PRESENTS=" << options.presents;
  if (options.capture != 0 && options.more_captures.empty())
    command << " TARNWICK_CAPTURE_PRESENT=" << options.capture
            << " TARNWICK_CAPTURE_FILE=" << run.picture;
  if (options.capture != 0 && !options.more_captures.empty()) {
    // Several pictures: the program numbers each file by its present.
    run.picture = folder / ("present-" + std::to_string(options.capture) + ".png");
    command << " TARNWICK_CAPTURE_PRESENT=" << options.capture;
    for (int present : options.more_captures) {
      command << "," << present;
      run.more_pictures.push_back(folder / ("present-" + std::to_string(present) + ".png"));
    }
    command << " TARNWICK_CAPTURE_FILE=" << (folder / "present.png");
  }
  if (!options.pad_script.empty()) command << " TARNWICK_PAD_SCRIPT=" << options.pad_script;
  if (!options.environment.empty()) command << " " << options.environment;
  command << " timeout -k 10 " << std::max(kWallSeconds, options.wall_seconds) << " "
          << TITLE_OWN_DISPLAY << " " << program << " > " << (folder / "output.txt") << " 2>&1";
  return command.str();
}

void Collect(const fixtures::ScratchFolder& folder, Result& run) {
  run.log = fixtures::ReadFile(folder / "logs" / "tarnwick.log");
  run.printed = fixtures::ReadFile(folder / "output.txt");
}

Result Run(const fixtures::ScratchFolder& folder, const Options& options) {
  Result run;
  const std::string command = Command(folder, options, "./tarnwick", run);
  if (command.empty()) return run;
  run.status = fixtures::Shell(command);
  Collect(folder, run);
  return run;
}

void ExpectClean(const fixtures::ScratchFolder& folder, const Result& run, int presents) {
  EXPECT_EQ(run.status, 0) << run.printed;
  const std::string& log = run.log;
  EXPECT_NE(log.find("Game: default.xbe"), std::string::npos) << log;
  EXPECT_NE(log.find("scripted run: " + std::to_string(presents) + " presents made, ending"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Exit (0)"), std::string::npos) << log;
  // A draw or copy refused for running past the guest space is a fault that
  // left no trap: the data behind it belonged to something already gone.
  for (const char* fault :
       {"guest trap", "has no recompiled function", "crash report", "exception ",
        "is not on the disc", "runs past 4 GB", "is not guest memory"})
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
  for (const char* message : {"Validation Error", "Validation Warning", "VUID-"})
    EXPECT_EQ(run.printed.find(message), std::string::npos) << message << "\n" << run.printed;
  EXPECT_FALSE(fs::exists(folder / "CrashDumps") && !fs::is_empty(folder / "CrashDumps"));
}

::testing::AssertionResult MatchesGolden(const fs::path& picture, const std::string& name,
                                         int first_row) {
  const fs::path golden = GoldenFolder() / name;
  if (std::getenv("TARNWICK_UPDATE_GOLDEN") && first_row == 0) {
    fs::copy_file(picture, golden, fs::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "stored " << golden;
  }
  const GoldenDifference d = CompareWithGolden(picture, golden, first_row, LeftOut(name));
  if (!d.problem.empty()) return ::testing::AssertionFailure() << d.problem;
  if (d.differing != 0)
    return ::testing::AssertionFailure()
           << d.differing << " bytes of " << picture << " differ from " << golden;
  return ::testing::AssertionSuccess();
}

std::vector<fs::path> SavedFiles(const fs::path& hdd) {
  std::vector<fs::path> found;
  const fs::path root = hdd / "E" / "UDATA";
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename() == "tarnwick_save00.dat")
      found.push_back(entry.path());
  return found;
}

}  // namespace wholerun
