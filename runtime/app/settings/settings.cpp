#include "runtime/app/settings/settings.h"

#include <atomic>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/platform/desktop.h"
#include "runtime/platform/program_path.h"

namespace app {

namespace {
// Without a display to ask, the game window's own size stands in.
constexpr std::pair<uint32_t, uint32_t> kFallbackDesktop = {1280, 720};
}  // namespace

Settings& Get() {
  static Settings s_settings;
  return s_settings;
}

std::filesystem::path SettingsPath() {
  return platform::ProgramDir() / kGame.settings_file;
}

void Load() {
  LoadFile(SettingsPath());
}

bool Save() {
  return SaveFile(SettingsPath());
}

void LogSettings() {
  logx::Write(logx::kInfo, "Settings:");
  const std::string text = SettingsText();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      logx::Write(logx::kInfo, "  %s", text.substr(start, end - start).c_str());
    }
    start = end + 1;
  }
}

std::pair<uint32_t, uint32_t> Desktop() {
  return platform::DesktopSize().value_or(kFallbackDesktop);
}

std::pair<uint32_t, uint32_t> Output() {
  const Settings& s = Get();
  if (s.width != 0 && s.height != 0) return {s.width, s.height};
  return Desktop();
}

bool Widescreen() {
  // Asked every frame by several threads: the answer is recomputed only when
  // the configured size changes.
  static std::atomic<uint64_t> s_key{~uint64_t{0}};
  static std::atomic<bool> s_wide{true};
  const Settings& s = Get();
  const uint64_t key = (uint64_t{s.width} << 32) | s.height;
  if (s_key.exchange(key) != key) {
    auto [w, h] = (s.width == 0 || s.height == 0) ? Desktop() : std::pair{s.width, s.height};
    s_wide = 2 * w >= 3 * h;  // 32-bit, as the menu's sizes never come near wrapping
  }
  return s_wide;
}

float RenderScale(unsigned) {
  return static_cast<float>(Get().render_scale);
}

int32_t Language() {
  return Get().language;
}

}  // namespace app
