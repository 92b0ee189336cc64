// Everything the runtime knows about the one game it was built for: names,
// messages, executables, extra settings and the title's hooks. The runtime
// reads app::kGame and never writes it.
#pragma once

#include <cstdint>
#include <span>

namespace input {
struct Pad;
}

namespace app {

struct SettingsTable;  // the parsed or to-be-written settings (settings_table.h)

// A guest launch path ending in `guest` (lower case) runs host program `host`.
struct ImageEntry {
  const char* guest;
  const char* host;
};

// A title-specific key of settings.toml: a bool target, or else an int one.
struct ExtraSetting {
  const char* key;
  bool* flag;
  int32_t* value;
};

struct GameInfo {
  const char* title;
  const char* short_title;
  const char* class_name;
  const char* key;
  const char* settings_file;
  const char* splash;
  const char* missing_game;
  std::span<const ImageEntry> images;
  std::span<const ExtraSetting> extra_settings;
  void (*on_load)(SettingsTable&);
  void (*on_save)(SettingsTable&);
  void (*on_start)();
  void (*on_boot)();
  void (*on_window)(void* window);
  bool (*on_message)(void* window, uint32_t msg, uint64_t wparam, int64_t lparam, int64_t* result);
  void (*on_ui)(double fps);
  void (*on_pad)(int port, input::Pad& pad);
  void (*on_rumble)(int port, uint16_t& left, uint16_t& right);
};

extern const GameInfo kGame;

}  // namespace app
