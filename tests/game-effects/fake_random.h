// Fakes of the game's random routines for the scripted binary: each call
// takes the next value lined up by the test, or the default when none is.
#pragma once

#include <cstdint>
#include <deque>

namespace effects_test {

inline std::deque<float>& RandomFloats() {
  static std::deque<float> s_values;
  return s_values;
}
inline float& DefaultRandomFloat() {
  static float s_value = 0.5f;
  return s_value;
}
inline std::deque<uint32_t>& RandomWords() {
  static std::deque<uint32_t> s_values;
  return s_values;
}
inline int& RandomFloatCalls() {
  static int s_calls = 0;
  return s_calls;
}

}  // namespace effects_test
