/*
 * Gathers the screen sizes the settings menu can offer and words their labels. MonitorSizes asks
 * SDL for one display's sizes, and BuildModes turns a list of that shape into the menu's: it
 * filters and merges the reported sizes, fills in from the built-in table, then sorts. The label
 * functions work from their arguments alone.
 */
#include "runtime/app/menu/modes.h"

#include <SDL.h>

#include <algorithm>

#include "runtime/app/shell.h"

namespace cfgmenu {

namespace {

constexpr std::pair<uint32_t, uint32_t> kBuiltIn[] = {
    {640, 480},  {800, 600},   {1024, 768},  {1280, 720},  {1280, 960},
    {1366, 768}, {1600, 1200}, {1920, 1080}, {2560, 1440}, {3840, 2160},
};
constexpr uint32_t kMinW = 640, kMaxW = 7680, kMinH = 480, kMaxH = 4320;

// The pointer is into the vector, so it holds only until the next push_back.
Mode* Find(std::vector<Mode>& modes, uint32_t w, uint32_t h) {
  for (Mode& m : modes)
    if (m.width == w && m.height == h) return &m;
  return nullptr;
}

}  // namespace

std::vector<Mode> BuildModes(const std::vector<std::pair<uint32_t, uint32_t>>& reported) {
  std::vector<Mode> modes;
  for (auto [w, h] : reported) {
    if (w < kMinW || w > kMaxW || h < kMinH || h > kMaxH) continue;
    // SDL lists a size once for each refresh rate, so repeats are usual here.
    if (Mode* m = Find(modes, w, h)) {
      m->native = true;
    } else {
      modes.push_back({w, h, true});
    }
  }
  // This runs after the reported sizes, so a size in both lists keeps its native mark.
  for (auto [w, h] : kBuiltIn)
    if (!Find(modes, w, h)) modes.push_back({w, h, false});
  std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) {
    return a.height != b.height ? a.height > b.height : a.width > b.width;
  });
  return modes;
}

std::vector<std::pair<uint32_t, uint32_t>> MonitorSizes() {
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return sizes;
  int display = app::Window() ? SDL_GetWindowDisplayIndex(app::Window()) : 0;
  if (display < 0) display = 0;
  // An SDL error gives a negative count, which skips the loop and returns an empty list.
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
      sizes.emplace_back(static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h));
  }
  return sizes;
}

const char* AspectSuffix(uint32_t w, uint32_t h) {
  if (h == 0) return "";
  // Cross-multiplying keeps the test exact: 1366x768 gives 12294 against 12288 for 16:9, so it
  // gets no suffix.
  if (3 * w == 4 * h) return "  4:3";
  if (9 * w == 16 * h) return "  16:9";
  if (10 * w == 16 * h) return "  16:10";
  return "";
}

std::string ModeLabel(uint32_t w, uint32_t h) {
  return std::to_string(w) + "x" + std::to_string(h) + AspectSuffix(w, h);
}

std::string ScaleLabel(uint32_t scale, bool english) {
  switch (scale) {
    case 1:
      return english ? "Native (x1)" : "Nativa (x1)";
    case 2:
    case 4:
    case 6:
    case 8:
      return "x" + std::to_string(scale);
    default:
      return std::to_string(scale) + (english ? "x (custom)" : "x (personalizado)");
  }
}

}  // namespace cfgmenu
