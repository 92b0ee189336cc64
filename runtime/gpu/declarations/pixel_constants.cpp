/*
 * Carries changed pixel-shader constants into the packed factor words of the method mirror, by
 * following the bound shader's 4-bit fields from each factor back to its constant.
 */
#include "runtime/gpu/declarations/pixel_constants.h"

#include <algorithm>

#include "runtime/gpu/texture/pack_color.h"

namespace gpu {

namespace {

constexpr unsigned kCombinerStages = 8;
// Only the first eight constants feed the combiners.
constexpr uint64_t kFeedingConstants = 8;
constexpr uint32_t kStageFactor0 = 0x0A60;  // + 4 stage
constexpr uint32_t kStageFactor1 = 0x0A80;  // + 4 stage
constexpr uint32_t kFinalFactor0 = 0x1E20;
constexpr uint32_t kFinalFactor1 = 0x1E24;

}  // namespace

void ApplyPixelConstants(State& state, unsigned first, unsigned count) {
  if (!state.ps) return;
  const auto& def = state.ps->def;
  // The 64-bit sum keeps first + count from wrapping, and the cap makes a field of 8 to 15 match
  // nothing.
  const uint64_t end = std::min<uint64_t>(uint64_t{first} + count, kFeedingConstants);
  auto feeds = [&](unsigned c) { return c >= first && c < end; };
  for (unsigned stage = 0; stage < kCombinerStages; ++stage) {
    // Stage 0 has the lowest four bits: for stage 2 a word of 0x310 is shifted by 8 and names
    // constant 3.
    const unsigned c0 = (def[kFirstFactorWord] >> (4 * stage)) & 0xF;
    const unsigned c1 = (def[kSecondFactorWord] >> (4 * stage)) & 0xF;
    if (feeds(c0)) state.Method(kStageFactor0 + 4 * stage) = PackColor(state.ps_constants[c0]);
    if (feeds(c1)) state.Method(kStageFactor1 + 4 * stage) = PackColor(state.ps_constants[c1]);
  }
  const unsigned f0 = def[kFinalFactorWord] & 0xF;
  const unsigned f1 = (def[kFinalFactorWord] >> 4) & 0xF;
  if (feeds(f0)) state.Method(kFinalFactor0) = PackColor(state.ps_constants[f0]);
  if (feeds(f1)) state.Method(kFinalFactor1) = PackColor(state.ps_constants[f1]);
}

}  // namespace gpu
