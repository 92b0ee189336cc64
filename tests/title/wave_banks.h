// Wave bank files as the sound layer loads them whole: a header, the bank
// data block, the entry table and the wave data.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/title/title.h"

namespace title {

// One 16-bit mono PCM sound.
struct Wave {
  uint32_t rate = 22050;
  std::vector<int16_t> samples;
};

Bytes WaveBank(const std::vector<Wave>& waves);

// A short tone: `frequency` Hz for `milliseconds`, fading out.
Wave Tone(uint32_t frequency, uint32_t milliseconds);

}  // namespace title
