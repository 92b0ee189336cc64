// The program's entry point on Windows: the wide command line, as UTF-8, on
// the same start path as every other build.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "runtime/app/start/start.h"
#include "runtime/platform/win32/wide.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(platform::Narrow(wide[i]));
  LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return app::Start(count, argv.data());
}
