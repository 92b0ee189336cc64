// The resolutions the settings menu offers, and their labels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cfgmenu {

struct Mode {
  uint32_t width = 0, height = 0;
  bool native = false;  // the monitor reports this size
};

// The monitor's sizes (within 640x480..7680x4320, each once, marked native)
// and the built-in sizes it lacks, largest height first, then widest first.
std::vector<Mode> BuildModes(const std::vector<std::pair<uint32_t, uint32_t>>& reported);
// The sizes the monitor of the game window reports.
std::vector<std::pair<uint32_t, uint32_t>> MonitorSizes();

// "  4:3", "  16:9", "  16:10" or nothing.
const char* AspectSuffix(uint32_t width, uint32_t height);
// "1280x800  16:10".
std::string ModeLabel(uint32_t width, uint32_t height);
// The render scale's name: the list's own for 1, 2, 4, 6 and 8, otherwise
// "3x (custom)".
std::string ScaleLabel(uint32_t scale, bool english);

}  // namespace cfgmenu
