// The program's entry point on Windows: the wide command line, as UTF-8, on
// the same start path as every other build.
#include <windows.h>

#include <string>
#include <vector>

#include "runtime/app/start/start.h"
#include "runtime/platform/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments = platform::OwnArguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return app::Start(static_cast<int>(arguments.size()), argv.data());
}
