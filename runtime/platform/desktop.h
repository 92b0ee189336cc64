// The desktop's display: whether the program has one to show its window on,
// and its mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// Width and height of the desktop mode of `display` (0 the primary one);
// nothing while no display can be asked (the video layer is not running).
std::optional<std::pair<uint32_t, uint32_t>> DesktopSize(int display = 0);

// The video driver the environment asks for by name (SDL_VIDEODRIVER), or
// null: an empty value asks for none, as an unset one. Linux only; on
// Windows the game window's driver is fixed.
const char* VideoDriverAsked();

// Why no window can be shown, in words for the player: empty once the video
// layer runs on a display (a desktop's, or a driver asked for by name, such
// as SDL's offscreen driver for test runs). Ask right after the video layer
// was started.
std::string NoDisplay();

}  // namespace platform
