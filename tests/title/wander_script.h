// A wandering pad script: from a seed, two pads that press what a seeded
// random draw gives them (buttons, directions, holds and pauses of random
// length, now and then taken out and plugged in again), from power-on for a
// number of presents, in the scripted pads' format
// (runtime/app/scripted_run/scripted_pads.h). The same seed gives the same
// script on every machine, so a seed that fails is a run anyone replays.
#pragma once

#include <cstdint>
#include <string>

namespace title {

std::string WanderScript(uint64_t seed, uint32_t presents);

}  // namespace title
