// What the recording colour wrapper, cache setter and mode retirement saw,
// as "colour <mode> <colour>", "cache <value>" and "retire <mode>".
#pragma once

#include <string>
#include <vector>

#include "game/lights/lights.h"
#include "game/render_device/render_device.h"

namespace lights_test {
std::vector<std::string>& ColourCalls();
}  // namespace lights_test
