// Pixel-shader constants as the register combiners read them: packed colour
// words in the combiner-factor methods of the state's method mirror, so the
// renderers see them exactly as if the game had written those registers.
#pragma once

#include "runtime/gpu/state/state.h"

namespace gpu {

// Definition words naming, in 4-bit fields, the constant that feeds each
// combiner stage's first and second factor, and the final combiner's two.
constexpr unsigned kFirstFactorWord = 57;
constexpr unsigned kSecondFactorWord = 58;
constexpr unsigned kFinalFactorWord = 59;

// After the game set pixel constants first .. first + count - 1: repacks every
// combiner-factor word one of them feeds. Nothing without a bound pixel shader.
void ApplyPixelConstants(State& state, unsigned first, unsigned count);

}  // namespace gpu
