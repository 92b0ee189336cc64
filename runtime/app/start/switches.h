// The command line's two switches and the names that follow from the
// instance number.
#pragma once

#include <string>

namespace app {

struct Switches {
  bool relaunched = false;  // started by a predecessor that hands over
  int instance = 0;         // 0..8
};

// Checks the arguments before anything starts: "--instance N" with N a
// whole number from 0 to 8, and the "--relaunched" a relaunch adds. Empty
// when every argument is understood, otherwise what is wrong with them.
std::string ArgumentProblem(int argc, char** argv);
// True for "--help" or "-h" as the only argument.
bool AsksForHelp(int argc, char** argv);
// What the program accepts, for a wrong command line and --help; `readme` is
// where the README is (empty when it is not beside the program).
std::string UsageText(const std::string& readme);

// Reads the switches anywhere in the arguments joined by blanks.
Switches ParseSwitches(const std::string& joined);
// The program's arguments (without the program's own name) joined by blanks.
std::string JoinArguments(int argc, char** argv);
// Fixes the command line Instance() reads; by default the process's own.
void SetCommandLine(const std::string& joined);

// "tarnwick", or "tarnwick-N" from instance 2 on.
std::string LogName(int instance);
// "hdd", or "hddN" from instance 2 on.
std::string HddFolder(int instance);
// The title, with " [N]" for any instance but 0.
std::string Caption(int instance);

}  // namespace app
