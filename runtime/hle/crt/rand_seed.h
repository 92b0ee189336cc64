// The run-time library's own random generator seed, as srand leaves it.
#pragma once

#include <cstdint>

namespace crt {
uint32_t RandSeed();
}  // namespace crt
