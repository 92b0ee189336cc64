// Routines of other subsystems the object scripts reach by guest address
// while they are not built yet.
#pragma once

#include <cstdint>

namespace game::script::objscript {

constexpr uint32_t kHandBackObjects = 0x923D0;  // (group): instances copied back and freed

}  // namespace game::script::objscript
