// The sine-table pair the pose and placement code turn by: the entries of
// the 16-bit angle -a (s, and c a quarter turn after it).
#pragma once

#include <cstdint>

#include "game/angles/angle_tables.h"

namespace game::model {

struct SinCos {
  float s, c;
};
inline SinCos TurnBack(int32_t a) {
  const uint32_t back = 0u - static_cast<uint32_t>(a);
  return {angles::Sine(back), angles::Cosine(back)};
}

}  // namespace game::model
