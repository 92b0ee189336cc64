// The program's entry point on Windows: the process-wide preparations only
// Windows needs, then the same start as on Linux, with the command line in
// UTF-8 arguments.
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <string>
#include <vector>

#include "runtime/app/start/start.h"
#include "runtime/platform/process.h"

namespace {

// Per-monitor DPI awareness (version 2): the window's size is in pixels on
// every monitor. Looked up by name, as older systems lack the call.
void AwareOfEachMonitorsDpi() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  auto set = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (set) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The frame pacing and the sound feeder sleep in steps of one millisecond.
  timeBeginPeriod(1);
  AwareOfEachMonitorsDpi();
  std::vector<std::string> arguments = platform::OwnArguments();
  if (arguments.empty()) arguments.push_back("tarnwick");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return app::Start(static_cast<int>(arguments.size()), argv.data());
}
