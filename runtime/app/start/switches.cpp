/*
 * Checks, joins and reads the command line, and derives from the instance number the names that
 * keep copies apart. ArgumentProblem judges the separate arguments; ParseSwitches then works on
 * them joined into one string. SetCommandLine stores that string for Instance, which keeps its
 * first answer for the life of the process, so the line must be set before anything asks for the
 * number.
 */
#include "runtime/app/start/switches.h"

#include <cstdlib>
#include <mutex>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/shell.h"
#include "runtime/platform/process.h"

namespace app {

namespace {

constexpr char kRelaunched[] = "--relaunched";
constexpr char kInstance[] = "--instance";
constexpr int kLastInstance = 8;

std::mutex s_line_mutex;
std::string s_line;
bool s_line_set = false;

// If no line was set, joins the process's own arguments, without the program name, and keeps the
// result for later calls.
std::string CommandLine() {
  std::lock_guard<std::mutex> lock(s_line_mutex);
  if (!s_line_set) {
    const auto own = platform::OwnArguments();
    std::string joined;
    for (size_t i = 1; i < own.size(); ++i) joined += (i > 1 ? " " : "") + own[i];
    s_line = joined;
    s_line_set = true;
  }
  return s_line;
}

bool WholeNumberUpTo(const std::string& text, int last) {
  // At most three digits reach stoi, so it cannot overflow. "007" passes as 7; "-1" and "+3" fail
  // on their sign.
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(text) <= last;
}

}  // namespace

std::string ArgumentProblem(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == kRelaunched) continue;
    if (arg == kInstance) {
      if (i + 1 >= argc)
        return "--instance needs a number from 0 to " + std::to_string(kLastInstance);
      // Takes the value along with its switch, so the loop does not judge the number as an
      // argument of its own.
      const std::string value = argv[++i];
      if (!WholeNumberUpTo(value, kLastInstance))
        return "--instance takes a number from 0 to " + std::to_string(kLastInstance) + ", not '" +
               value + "'";
      continue;
    }
    return "unknown argument '" + arg + "'";
  }
  return {};
}

bool AsksForHelp(int argc, char** argv) {
  return argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
}

std::string UsageText(const std::string& readme) {
  return "Usage: tarnwick [--instance N]\n"
         "  --instance N  run as instance N (0 to 8) beside others on this machine;\n"
         "                from 2 on, each has a log and a hard-disk folder of its own\n"
         "  --help        show this text\n"
         "The game goes in a folder named assets beside the program.\n" +
         (readme.empty() ? std::string("How to play: the README.md that came with the program.\n")
                         : "How to play: " + readme + "\n");
}

Switches ParseSwitches(const std::string& joined) {
  Switches s;
  s.relaunched = joined.find(kRelaunched) != std::string::npos;
  const size_t at = joined.find(kInstance);
  if (at != std::string::npos) {
    // strtol skips leading blanks; anything that is not a number gives 0.
    const long n = std::strtol(joined.c_str() + at + sizeof kInstance - 1, nullptr, 10);
    // Out-of-range numbers are clamped, not refused: 12 becomes 8. Without the switch the instance
    // keeps its default.
    s.instance = n < 0 ? 0 : n > kLastInstance ? kLastInstance : static_cast<int>(n);
  }
  return s;
}

std::string JoinArguments(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) joined += (i > 1 ? " " : "") + std::string(argv[i]);
  return joined;
}

void SetCommandLine(const std::string& joined) {
  std::lock_guard<std::mutex> lock(s_line_mutex);
  s_line = joined;
  s_line_set = true;
}

int Instance() {
  static const int s_n = ParseSwitches(CommandLine()).instance;
  return s_n;
}

std::string LogName(int instance) {
  std::string name = kGame.key;
  // Instances 0 and 1 share the plain log name, as they share "hdd" below; 3 adds "-3".
  if (instance >= 2) name += "-" + std::to_string(instance);
  return name;
}

std::string HddFolder(int instance) {
  return instance < 2 ? "hdd" : "hdd" + std::to_string(instance);
}

std::string Caption(int instance) {
  std::string caption = kGame.title;
  // Unlike the folder names, the caption tells 1 from 0: instance 1 shows " [1]".
  if (instance != 0) caption += " [" + std::to_string(instance) + "]";
  return caption;
}

}  // namespace app
