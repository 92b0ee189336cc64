// Random bytes for the game's keys and nonces.
#pragma once

#include <cstdint>

namespace xnet {

// Fills `count` guest bytes at `address`; one generator for the process,
// seeded once from the system's random device.
void Random(uint32_t address, uint32_t count);

}  // namespace xnet
