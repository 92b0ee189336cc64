// A ResourceLoad that finds its record among the 200 a full cache holds,
// beside the host doing the same search: a loop of compares of the names'
// last 15 characters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "game/resources/resource_cache.h"
#include "runtime/cpu/guest_call.h"

namespace {

// Compares a guest cache lookup with a linear string search over the same names. Setup fills the
// cache once and leaves the wanted name in guest memory; S() keeps it for the whole run, so the
// timed loop holds only the lookup.
constexpr int kRecords = 200;
constexpr int kWanted = 150;

// Zero padding keeps each name 27 characters long for indices up to 999. The last 15, such as
// "s/model_150.seq", include the number, so the keys stay distinct.
std::string Name(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "stage/objects/model_%03d.seq", i);
  return text;
}

struct Setup {
  Setup() : ctx(benchsupport::NewGuestContext()) {
    guest::Call(ctx, sub_00033AA0);
    guest::Call(ctx, sub_00079530, {0x400000});
    guest::Call(ctx, sub_00074C50, {kRecords});
    const uint32_t names = benchsupport::Scratch();
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = Name(i);
      guest::WriteBytes(names, name.c_str(), name.size() + 1);
      const uint32_t record = guest::Call(ctx, sub_00074E00, {}, {.eax = names});
      guest::Write32(record + game::resources::cache_record::kFlags,
                     game::resources::kTypeSequence);
    }
    // Kept apart from the buffer rewritten for each record, so the lookup passes a different
    // address from the one used at creation.
    wanted = names + 0x1000;
    const std::string name = Name(kWanted);
    guest::WriteBytes(wanted, name.c_str(), name.size() + 1);
  }
  X86Context& ctx;
  uint32_t wanted = 0;
};

Setup& S() {
  static Setup s_setup;
  return s_setup;
}

void BM_ResourceLoadHit(benchmark::State& state) {
  Setup& s = S();
  for (auto _ : state) {
    const uint32_t record = guest::Call(s.ctx, sub_00075220, {s.wanted, 0});
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ResourceLoadHit);

void BM_HostNameCompares(benchmark::State& state) {
  std::vector<std::string> keys;
  for (int i = 0; i < kRecords; ++i) keys.push_back(Name(i).substr(Name(i).size() - 15));
  const std::string wanted = Name(kWanted);
  for (auto _ : state) {
    const char* key = wanted.c_str() + wanted.size() - 15;
    int found = -1;
    // Stops at the first match, so finding index 150 takes 151 compares.
    for (int i = 0; i < kRecords && found < 0; ++i)
      if (std::strcmp(keys[i].c_str(), key) == 0) found = i;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HostNameCompares);

}  // namespace
