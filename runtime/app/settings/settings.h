// The user's settings: one process-wide record, read from settings.toml
// beside the program at start-up, changed by the settings menu and written
// back when the user saves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace app {

// The renderer a fresh start uses: the one this build has. Direct3D 12 is
// built only for Windows; elsewhere Vulkan is the renderer.
#ifdef _WIN32
inline constexpr char kDefaultRenderer[] = "d3d12";
#else
inline constexpr char kDefaultRenderer[] = "vulkan";
#endif

struct Settings {
  int32_t display_mode = 1;  // 0 full screen, 1 borderless, 2 windowed
  uint32_t width = 0;        // 0: the desktop's
  uint32_t height = 0;
  uint32_t render_scale = 1;  // 1..16
  uint32_t frame_cap = 60;    // 0: no limit
  bool vsync = true;
  uint32_t anisotropy = 0;  // forced level when 2 or more
  std::string renderer = kDefaultRenderer;
  std::string join_ip;
  int32_t language = 1;  // 1 English, 2 Japanese, 3 German, 4 French, 5 Spanish, 6 Italian
  // Exactly "en" shows the menu in English, anything else in Spanish.
  std::string menu_language = "es";
};

// Names of the display modes, by display_mode.
inline constexpr const char* kModes[] = {"fullscreen", "borderless", "windowed"};

Settings& Get();

// settings.toml beside the program.
std::filesystem::path SettingsPath();

// Reads the settings file; a missing or malformed file leaves the record as
// it is.
void Load();
void LoadFile(const std::filesystem::path& path);
// Writes the record; false (with an error line in the log) when the file
// could not be written, so the menu can tell the user.
bool Save();
bool SaveFile(const std::filesystem::path& path);
// Sets the renderer setting and keeps it in the settings file at `path`,
// leaving every other line of the file as it is (a missing file gets the
// whole record, as Save writes it). False, with why in words for the player,
// when the file cannot be read as settings or written.
bool KeepRendererIn(const std::filesystem::path& path, const std::string& renderer,
                    std::string& why);
// The toml text Save writes.
std::string SettingsText();
// "Settings:" and the text Save would write, one log line each.
void LogSettings();

// The desktop size (of the primary display while no game window exists).
std::pair<uint32_t, uint32_t> Desktop();
// The configured output size, or the desktop's when either is 0.
std::pair<uint32_t, uint32_t> Output();
// Whether the output is at least 3:2 wide.
bool Widescreen();
float RenderScale(unsigned height);
int32_t Language();

}  // namespace app
