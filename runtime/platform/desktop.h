// The desktop's display mode.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace platform {

// Width and height of the desktop mode of `display` (0 the primary one);
// nothing while no display can be asked (the video layer is not running).
std::optional<std::pair<uint32_t, uint32_t>> DesktopSize(int display = 0);

}  // namespace platform
