// Runs that wander: the whole program from power-on with two pads pressing
// what a seeded random draw gives them, for thousands of presents, through
// whatever screens the presses lead to. A run fails on a guest trap or
// fault, a crash report, a range refused past the guest space, a missing
// file, a validation message, or presents that stop coming.
//   TARNWICK_WANDER_SEED=N          the seed (default 1)
//   TARNWICK_WANDER_SET=NAME        the title's set of switches (default plain;
//                                   title::kWanderSets)
//   TARNWICK_WANDER_PRESENTS=N      how long the run goes (default 4000)
//   TARNWICK_WANDER_SCRIPT=<file>   replays a kept pad script instead of a seed
//   TARNWICK_WANDER_KEEP=<folder>   a failing run leaves its pad script and
//                                   log there, as wander-<seed>.pads/.log
//                                   (wander-<set>-<seed> off the plain title)
//   TARNWICK_WANDER_STALL=S         seconds without a present that count as a
//                                   stopped run (default 90)
// Each run prints its route on one line ("wander: seed N: ...", or
// "wander: seed N on SET: ..." off the plain title), which scripts/wander.sh
// collects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/title/wander_script.h"
#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kPresentLine[] = "scripted run: present ";
constexpr char kModeLine[] = "game: main-loop mode ";

// What a clean run never logs or prints.
constexpr const char* kLogFaults[] = {"guest trap",         "has no recompiled function",
                                      "crash report",       "exception ",
                                      "runs past 4 GB",     "is not guest memory",
                                      "is not on the disc", "guest raised an exception"};
constexpr const char* kPrintedFaults[] = {"Validation Error", "Validation Warning", "VUID-"};

uint64_t Setting(const char* name, uint64_t otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : otherwise;
}

// The whole line of `text` around `at`.
std::string LineAt(const std::string& text, size_t at) {
  const size_t start = text.rfind('\n', at);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  const size_t end = text.find('\n', at);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The whole lines of `text` that hold `what`.
std::vector<std::string> LinesWith(const std::string& text, const char* what) {
  std::vector<std::string> found;
  for (size_t at = text.find(what); at != std::string::npos;) {
    found.push_back(LineAt(text, at));
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = text.find(what, end);
  }
  return found;
}

// The program in the background, watched through its log: it ends by
// itself, or is stopped once no present has come for `stall` seconds.
struct Watched {
  wholerun::Result result;
  int presents = 0;  // the last present logged
  bool stalled = false;
};

int LastPresent(const std::string& log) {
  int last = 0;
  for (size_t at = log.find(kPresentLine); at != std::string::npos;
       at = log.find(kPresentLine, at + 1)) {
    int number = 0;
    if (std::sscanf(log.c_str() + at + sizeof kPresentLine - 1, "%d made", &number) == 1)
      last = std::max(last, number);
  }
  return last;
}

Watched RunWatched(const fixtures::ScratchFolder& folder, const wholerun::Options& options,
                   std::chrono::seconds stall) {
  Watched run;
  const fs::path status = folder / "status.txt", pid = folder / "pid.txt";
  fs::remove(status);
  fs::remove(pid);
  const std::string command =
      wholerun::Command(folder, options, "sh -c 'echo $$ > pid.txt; exec ./tarnwick'", run.result);
  if (command.empty()) return run;
  fixtures::Shell("(" + command + "; echo $? > " + status.string() + ") &");
  auto ended = [&] { return !fixtures::ReadFile(status).empty(); };
  auto last_change = Clock::now();
  size_t log_size = 0;
  while (!ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string log = fixtures::ReadFile(folder / "logs" / "tarnwick.log");
    if (log.size() != log_size) {
      log_size = log.size();
      const int present = LastPresent(log);
      if (present != run.presents) last_change = Clock::now();
      run.presents = present;
    }
    if (Clock::now() - last_change < stall) continue;
    // Stopped presenting: a signal asks the program to end, and a second
    // one a while later ends it for good.
    run.stalled = true;
    const std::string id = fixtures::ReadFile(pid);
    if (!id.empty()) {
      fixtures::Shell("kill -TERM " + id);
      for (int i = 0; i < 50 && !ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!ended()) fixtures::Shell("kill -KILL " + id);
    }
    // A program that never started (or a status that could not be
    // written) leaves no status: the wait ends all the same.
    for (int i = 0; i < 150 && !ended(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    break;
  }
  const std::string code = fixtures::ReadFile(status);
  run.result.status = code.empty() ? -1 : std::atoi(code.c_str());
  wholerun::Collect(folder, run.result);
  run.presents = LastPresent(run.result.log);
  return run;
}

// The modes the run went through, in order (a mode repeated at once counted
// once), how often a controller came or went, and how often the game dealt
// its players anew.
std::string Route(const std::string& log) {
  std::ostringstream route;
  route << "modes";
  int last = -1;
  for (const std::string& line : LinesWith(log, kModeLine)) {
    const int mode = std::atoi(line.c_str() + line.find(kModeLine) + sizeof kModeLine - 1);
    if (mode != last) route << " " << mode;
    last = mode;
  }
  if (last < 0) route << " none";
  route << ", " << LinesWith(log, "input: controller ").size() << " controller changes, "
        << LinesWith(log, "pads: controllers changed").size() << " re-deals";
  return route.str();
}

// The first fault, and the routine it was in when the run names one.
std::string Summary(const std::vector<std::string>& faults) {
  std::string summary = faults.front();
  if (faults.size() > 1 && faults[1].find("routine ") != std::string::npos)
    summary += " |" + faults[1].substr(faults[1].find("routine ") - 1);
  return summary;
}

TEST(WanderRun, PadsPressingAtRandomMeetNoFault) {
  const uint64_t seed = Setting("TARNWICK_WANDER_SEED", 1);
  const int presents = static_cast<int>(Setting("TARNWICK_WANDER_PRESENTS", 4000));
  const char* replay = std::getenv("TARNWICK_WANDER_SCRIPT");
  const char* set_name = std::getenv("TARNWICK_WANDER_SET");
  const title::WanderSet* set = title::FindWanderSet(set_name && *set_name ? set_name : "plain");
  ASSERT_NE(set, nullptr) << "no set of title switches named " << set_name
                          << " (title_wander_script --sets lists them)";
  const bool plain = *set->switches == 0;
  const std::string name =
      (replay && *replay ? fs::path(replay).stem().string() : "seed " + std::to_string(seed)) +
      (plain ? "" : std::string(" on ") + set->name);

  fixtures::ScratchFolder folder;
  const fs::path script = folder / "wander.pads";
  if (replay && *replay) {
    fs::copy_file(replay, script);
  } else {
    std::ofstream(script) << title::WanderScript(seed, static_cast<uint32_t>(presents));
  }
  wholerun::Options options;
  options.presents = presents;
  options.pad_script = script.string();
  options.environment = "TARNWICK_LOG_PRESENTS=1";
  options.title_options = set->switches;
  // The run's own watch ends a run that stops presenting; the wall-clock
  // limit only has to leave a long run on a loaded machine its time (ten
  // presents a second).
  options.wall_seconds = presents / 10;
  const Watched run =
      RunWatched(folder, options, std::chrono::seconds(Setting("TARNWICK_WANDER_STALL", 90)));
  const std::string& log = run.result.log;

  // Faults in the order the run met them; a stall last, where it happened.
  std::vector<std::pair<size_t, std::string>> found;
  for (const char* fault : kLogFaults)
    for (size_t at = log.find(fault); at != std::string::npos; at = log.find(fault, at + 1))
      found.emplace_back(at, LineAt(log, at));
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.second == b.second; }),
              found.end());
  std::vector<std::string> faults;
  for (const auto& [at, line] : found) faults.push_back(line);
  // A fault names the guest routine on a line of its own.
  if (const size_t routine = log.find("error:   routine "); routine != std::string::npos)
    faults.insert(faults.begin() + (faults.empty() ? 0 : 1), LineAt(log, routine));
  if (run.stalled)
    faults.push_back("no present for a while after present " + std::to_string(run.presents));
  for (const char* fault : kPrintedFaults)
    for (const std::string& line : LinesWith(run.result.printed, fault)) faults.push_back(line);
  const bool ended = log.find("scripted run: " + std::to_string(presents) +
                              " presents made, ending") != std::string::npos;
  if (!run.stalled && (run.result.status != 0 || !ended))
    faults.push_back("status " + std::to_string(run.result.status) + " at present " +
                     std::to_string(run.presents));
  if (fs::exists(folder / "CrashDumps") && !fs::is_empty(folder / "CrashDumps"))
    faults.push_back("a crash report in CrashDumps");

  std::printf("wander: %s: %d presents, %s: %s\n", name.c_str(), run.presents, Route(log).c_str(),
              faults.empty() ? "clean" : ("FAILED: " + Summary(faults)).c_str());
  std::fflush(stdout);
  if (const char* keep = std::getenv("TARNWICK_WANDER_KEEP"); keep && *keep && !faults.empty()) {
    const std::string kept = replay && *replay ? fs::path(replay).stem().string()
                             : plain           ? std::to_string(seed)
                                     : std::string(set->name) + "-" + std::to_string(seed);
    const fs::path into = fs::path(keep) / ("wander-" + kept);
    fs::create_directories(keep);
    fs::copy_file(script, into.string() + ".pads", fs::copy_options::overwrite_existing);
    std::ofstream(into.string() + ".log") << log << "\n--- printed\n" << run.result.printed;
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  if (!faults.empty()) ADD_FAILURE() << log;
}

}  // namespace
