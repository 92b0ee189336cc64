// title_wander_script <seed> [presents]: prints the wandering pad script of a
// seed (default 4000 presents), to replay it by hand with TARNWICK_PAD_SCRIPT.
// title_wander_script --sets: prints the sets of title switches the runs
// play, one a line: the name, then the switches.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/title/wander_script.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--sets") == 0) {
    for (size_t i = 0; i < title::kWanderSetCount; ++i)
      std::printf("%s %s\n", title::kWanderSets[i].name, title::kWanderSets[i].switches);
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: title_wander_script <seed> [presents] | --sets\n");
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const unsigned long presents = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4000;
  std::fputs(title::WanderScript(seed, static_cast<uint32_t>(presents)).c_str(), stdout);
  return 0;
}
