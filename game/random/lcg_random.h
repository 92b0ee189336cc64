// The game's two random seeds and the selector naming the one in use: the
// gameplay seed for everything the game logic decides, the cosmetic seed for
// the work of the frame begin.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace random_numbers {

constexpr uint32_t kGameplaySeed = 0x14C1EC;
constexpr uint32_t kCosmeticSeed = 0x14C1F0;
constexpr uint32_t kSeedSelector = 0x14C1F4;  // guest address of the seed in use
constexpr uint32_t kLastSeed = 0x9A6170;      // the last value given to RandomSeed

}  // namespace random_numbers

GUEST_DECLARE(0001D8D0);  // LcgRandom () -> upper 16 bits
GUEST_DECLARE(0001D8F0);  // () -> x87 random in [0, 1)
