// The real program on the synthetic title, as a player starts it: the title
// is built into a fresh folder, the program copied beside it and run in a
// window under a virtual X display, with Vulkan on the software device,
// sound on the dummy driver and the validation layer on. Nothing in the
// process is faked; the test-only switches end the run after a number of
// presents, capture pictures and hold the pads' buttons. TITLE_RUN_PROGRAM,
// TITLE_RUN_GOLDEN and TITLE_RUN_LEFT_OUT (whole_run.cpp) run the Windows
// program under wine in its place, against golden pictures of its own where
// needed, with the areas of draws it cannot make left out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/processes.h"
#include "tests/fixtures/scratch_folder.h"

namespace wholerun {

struct Options {
  int presents = 600;
  int capture = 0;            // the present pictured, 0 for none
  std::string pad_script;     // TARNWICK_PAD_SCRIPT's file, empty for none
  std::string environment;    // further VAR=value words for the program
  std::string title_options;  // title_builder's options for the folder's title
  bool faulting = false;      // the title built to stop on a guest fault
  int wall_seconds = 0;       // a longer wall-clock limit than the usual
  // Further presents pictured besides `capture` (which must be set).
  std::vector<int> more_captures;
};

struct Result {
  int status = -1;
  std::string log;      // logs/tarnwick.log
  std::string printed;  // what the program and the X server printed
  std::filesystem::path picture;
  // The pictures of more_captures, in their order.
  std::vector<std::filesystem::path> more_pictures;
};

// Builds the title into `folder` (once per folder) and runs the program.
Result Run(const fixtures::ScratchFolder& folder, const Options& options);

// The shell command of a run, with the title built into `folder` (once per
// folder): `program` is what starts under the X server, in `folder`, with
// what it prints going to output.txt. Empty when the title could not be
// built.
std::string Command(const fixtures::ScratchFolder& folder, const Options& options,
                    const std::string& program, Result& run);
// The log and the printed output of a run that has ended.
void Collect(const fixtures::ScratchFolder& folder, Result& run);

// Every check a clean run passes: status 0, the title booted and the run
// ended itself after its presents, no trap, no missing recompiled function,
// no crash report, no missing file, no validation message.
void ExpectClean(const fixtures::ScratchFolder& folder, const Result& run, int presents);

// The save files a run wrote to its hard-disk folder `hdd`.
std::vector<std::filesystem::path> SavedFiles(const std::filesystem::path& hdd);

// The picture against tests/title/golden/<name>, channel by channel within
// the renderer's golden tolerance, from row `first_row` down (0: the whole
// picture). With TARNWICK_UPDATE_GOLDEN set the picture is stored instead;
// a comparison of part of a picture never stores it.
::testing::AssertionResult MatchesGolden(const std::filesystem::path& picture,
                                         const std::string& name, int first_row = 0);

}  // namespace wholerun
