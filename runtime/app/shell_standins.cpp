// Stand-ins for the shell services until the window loop, splash, pacing and
// renderer choice are built: no window, no pacing, no splash, no hand-over,
// and a renderer that cannot start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "runtime/app/enhancements.h"
#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/shell.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/platform/program_path.h"

namespace app {

std::filesystem::path ExeDir() {
  return platform::ProgramDir();
}

int Instance() {
  static const int s_n = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : all) {
      if (c == '\0') c = ' ';
    }
    const auto at = all.find("--instance");
    if (at == std::string::npos) return 0;
    const long n = std::strtol(all.c_str() + at + 10, nullptr, 10);
    return static_cast<int>(n < 0 ? 0 : n > 8 ? 8 : n);
  }();
  return s_n;
}

SDL_Window* Window() {
  return nullptr;
}

std::recursive_mutex& UiLock() {
  static std::recursive_mutex s_m;
  return s_m;
}

bool StartHandover() {
  return false;
}
bool HandingOver() {
  return false;
}
void FinishHandover() {}
void OpenGameWindow(bool) {}
void ApplyDisplay() {}
void Pace() {}
void SplashFirstFrame() {}

void ShowError(const char* text) {
  std::fprintf(stderr, "%s\n", text);
}
bool AskYesNo(const char* text) {
  std::fprintf(stderr, "%s (no)\n", text);
  return false;
}

}  // namespace app

namespace enhancements {

static Record s_cfg;
const Record& Get() {
  return s_cfg;
}
void Load() {}
void Save() {}

}  // namespace enhancements

namespace gpu {

std::unique_ptr<Backend> CreateBackend() {
  return CreateVulkanBackend();
}

}  // namespace gpu
