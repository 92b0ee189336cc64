// One command matcher pass over 64 commands of five steps (bind, three
// inputs, emit, then a restart), beside a plain host loop that walks the same
// program words with the same rules.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/actors/actor_record.h"
#include "game/actors/command_matcher.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

using namespace game::actors;

namespace {

constexpr int kCommands = 64;
enum : uint16_t { kBind, kWindow, kInput, kEmit, kRestart };

// An input step is five words: the opcode, the matches needed, an index into the three input
// words, a mask and the value expected after masking. The first one reads word 0, and 0x11 & 0x0F
// gives the 1 it wants. The whole program is 20 words, or 40 bytes, and so fits the 64-byte slot
// Setup() gives it.
std::vector<uint16_t> Program(int k) {
  return {kBind,
          5,
          kInput,
          1,
          0,
          0x0F,
          1,
          kInput,
          1,
          1,
          0x10,
          0x10,
          kInput,
          1,
          2,
          0x20,
          0x20,
          kEmit,
          static_cast<uint16_t>(100 + k),
          kRestart};
}

struct Guest {
  X86Context ctx{};
  uint32_t actor = 0;
};

Guest& Setup() {
  static Guest* s_guest = [] {
    harness::EnsureGuestSpace();
    // The image range may already be mapped by the time this runs, so it is reserved only when its
    // base is not committed.
    if (!mem::IsCommitted(X86ImageBase))
      mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    auto* g = new Guest;
    cpu::ResetContext(g->ctx);
    g->ctx.esp = mem::AllocStack(0x10000) - 16;
    uint32_t base = 0, size = 0x20000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    const uint32_t steps[] = {0x3F70E, 0x3F870, 0x3F53C, 0x3F7C2, 0x3F6FC};
    // The five step entries fill 20 bytes and end at 0x3F96C, exactly where the three selector
    // entries begin.
    for (uint32_t i = 0; i < 5; ++i) guest::Write32(0x3F958 + 4 * i, steps[i]);
    const uint32_t selectors[] = {0x3F5D2, 0x3F5DE, 0x3F5EA};
    for (uint32_t i = 0; i < 3; ++i) guest::Write32(0x3F96C + 4 * i, selectors[i]);
    g->actor = base;
    const uint32_t link = base + 0x1000, control = base + 0x1100, list = base + 0x1200;
    const uint32_t programs = base + 0x2000;
    guest::Write32(g->actor + kActorModelLink, link);
    guest::Write32(link + 24, control);
    guest::Write32(control + 92, programs);
    guest::Write32(g->actor + kActorCommandList, list);
    guest::Write32(g->actor + kActorMoveFlags, 0x80000000);
    guest::Write32(g->actor + kActorState, 0x10);
    guest::Write16(g->actor + kActorQueueFollowed, 0xFFFF);
    // These values agree with the host loop's move and words, so the bind and all three inputs
    // succeed on both sides.
    guest::Write16(g->actor + kActorCommand, 5);
    guest::Write16(g->actor + kActorInput, 0x11);
    guest::Write16(g->actor + kActorPress, 0x10);
    guest::Write16(g->actor + kActorRecentPress, 0x20);
    for (int k = 0; k < kCommands; ++k) {
      // Offsets count from the start of the program block and begin at 64, which keeps every real
      // entry distinct from the 0 written after the last one.
      const uint32_t offset = 64 + 64 * k;
      guest::Write32(list + 4 * k, offset);
      uint32_t at = programs + offset;
      for (const uint16_t w : Program(k)) {
        guest::Write16(at, w);
        at += 2;
      }
    }
    guest::Write32(list + 4 * kCommands, 0);
    return g;
  }();
  return *s_guest;
}

void BM_MatcherPass(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) benchmark::DoNotOptimize(guest::Call(g.ctx, sub_0003F450, {g.actor}));
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_MatcherPass);

// The same programs and rules on host arrays.
void BM_HostProgramLoop(benchmark::State& state) {
  std::vector<std::vector<uint16_t>> programs;
  for (int k = 0; k < kCommands; ++k) programs.push_back(Program(k));
  std::vector<int> position(kCommands, 0), counter(kCommands, 0);
  const uint16_t words[3] = {0x11, 0x10, 0x20}, move = 5;
  for (auto _ : state) {
    int queued = -1;
    bool restart = false;
    for (int k = 0; k < kCommands; ++k) {
      const std::vector<uint16_t>& p = programs[k];
      // Only a completed input lets a command go on within the same pass, so a program takes three
      // passes to come round: the first binds, the second runs the three inputs and the emit, and
      // the third reaches the restart.
      for (bool go = true; go;) {
        const uint16_t* s = &p[position[k]];
        go = false;
        switch (s[0]) {
          case kBind:
            position[k] = s[1] == move ? position[k] + 2 : 0;
            break;
          case kInput:
            // The counter moves only when the masked word matches. A step that still lacks matches
            // keeps its position and count for the next pass.
            if ((words[s[2]] & s[3]) == s[4] && ++counter[k] >= s[1]) {
              position[k] += 5;
              counter[k] = 0;
              go = true;
            }
            break;
          case kEmit:
            queued = s[1];
            // An emit cancels a restart asked for by an earlier command in this pass, while a
            // later command can still ask for one.
            restart = false;
            position[k] += 2;
            break;
          default:
            restart = true;
            position[k] = 0;
            break;
        }
      }
    }
    // A restart sends every program back to its first word, not just the one that asked.
    if (restart) std::fill(position.begin(), position.end(), 0);
    benchmark::DoNotOptimize(queued);
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_HostProgramLoop);

}  // namespace
