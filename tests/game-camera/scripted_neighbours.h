// Strong stand-ins for the random generator and the status height, which the
// camera frames read; a test scripts their results.
#pragma once

#include <cstdint>
#include <deque>

namespace camera_test {

extern std::deque<uint32_t> g_random;  // LcgRandom results, 0 once used up
extern float g_status_height;          // the current combatant's base height

}  // namespace camera_test
