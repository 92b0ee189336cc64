// A wandering pad script: from a seed, two pads that press what a seeded
// random draw gives them (buttons, directions, holds and pauses of random
// length, now and then taken out and plugged in again), from power-on for a
// number of presents, in the scripted pads' format
// (runtime/app/scripted_run/scripted_pads.h). The same seed gives the same
// script on every machine, so a seed that fails is a run anyone replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace title {

std::string WanderScript(uint64_t seed, uint32_t presents);

// The titles the wandering runs play: the plain title and sets of the
// title builder's switches that between them hold every switch but those of
// kWanderLeftOut, so that presses at random also reach what only a switch
// puts on the disc. A set is a name (no spaces or colons) and the switches
// as title_builder takes them.
struct WanderSet {
  const char* name;
  const char* switches;
};
extern const WanderSet kWanderSets[];
extern const size_t kWanderSetCount;
// The switches in no set, each for a reason given beside it.
extern const char* const kWanderLeftOut[];
extern const size_t kWanderLeftOutCount;

// The set of that name, or null.
const WanderSet* FindWanderSet(const std::string& name);

}  // namespace title
