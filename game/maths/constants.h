// Floats of the game image that the maths, angle and random routines read at
// run time; their values come with the player's image.
#pragma once

#include <cstdint>

namespace maths {

constexpr uint32_t kZero = 0x13FC68;        // the zero of singularity and length tests
constexpr uint32_t kUnit = 0x13FD18;        // numerator of reciprocals, minuend of 1 - x
constexpr uint32_t kHalf = 0x13FD00;        // rounding half; first factor of the view angle
constexpr uint32_t kAngleScale = 0x13FD04;  // second factor of the view angle; sine step
constexpr uint32_t kQuatScale = 0x140BE0;   // numerator of the quaternion scale
constexpr uint32_t kOrthoDepth = 0x140AA8;  // numerator of the orthographic depth scale

}  // namespace maths
