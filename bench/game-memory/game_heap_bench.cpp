// GameHeap allocation and freeing, called as the game calls them, beside the
// host's malloc and free doing the same work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

// Compares the game's heap with the host's malloc in two patterns: a 64-byte block taken and freed
// at once, and a steady replacement of blocks among 256 live ones. The game benchmarks share one
// guest context and heap, built by S() on first use. Sizes() gives both churn runs the same
// request sequence, and each churn run frees its blocks before it returns.
constexpr uint32_t kHeapSize = 0x1200000;
constexpr int kLive = 256;

struct Setup {
  Setup() {
    benchsupport::EnsureGuestSpace();
    dispatch::Init();
    mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    cpu::ResetContext(ctx);
    // The context needs its stack before the guest calls below can run on it.
    ctx.esp = mem::AllocStack(0x10000) - 16;
    guest::Call(ctx, sub_00033AA0);
    guest::Call(ctx, sub_00079530, {kHeapSize});
  }
  alignas(64) X86Context ctx{};
};

Setup& S() {
  static Setup s_setup;
  return s_setup;
}

// Request sizes of a game frame's kind: small records with a few larger ones.
std::vector<uint32_t> Sizes() {
  std::vector<uint32_t> sizes(1024);
  // The fixed seed makes the sequence repeatable, so both heaps see identical requests.
  uint32_t x = 12345;
  for (uint32_t& s : sizes) {
    x = x * 1103515245 + 12345;
    // When (x >> 8) is a multiple of 8 the size ranges from 16 to 4111, otherwise from 16 to 271.
    s = 16 + (x >> 16) % ((x >> 8) % 8 == 0 ? 4096 : 256);
  }
  return sizes;
}

void BM_GameHeapPair(benchmark::State& state) {
  X86Context& ctx = S().ctx;
  for (auto _ : state) {
    const uint32_t p = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, 64});
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, p});
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_GameHeapPair);

void BM_MallocPair(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(64);
    // Makes the pointer observable; otherwise the compiler may remove the malloc and free pair
    // entirely.
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocPair);

// One free and one allocation per iteration with 256 blocks of mixed sizes live.
void BM_GameHeapChurn(benchmark::State& state) {
  X86Context& ctx = S().ctx;
  const std::vector<uint32_t> sizes = Sizes();
  std::vector<uint32_t> live(kLive);
  for (int i = 0; i < kLive; ++i)
    live[i] = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, sizes[i]});
  size_t n = 0;
  for (auto _ : state) {
    // Slots are reused in turn, so the block freed is the one held longest. Sizes cycle over 1024
    // entries, so from n = 256 on a slot gets a new size: slot 0 goes from sizes[0] to sizes[256].
    const size_t slot = n % kLive;
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, live[slot]});
    live[slot] = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, sizes[n % sizes.size()]});
    ++n;
  }
  for (uint32_t p : live) guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, p});
}
BENCHMARK(BM_GameHeapChurn);

void BM_MallocChurn(benchmark::State& state) {
  const std::vector<uint32_t> sizes = Sizes();
  std::vector<void*> live(kLive);
  for (int i = 0; i < kLive; ++i) live[i] = std::malloc(sizes[i]);
  size_t n = 0;
  for (auto _ : state) {
    const size_t slot = n % kLive;
    std::free(live[slot]);
    live[slot] = std::malloc(sizes[n % sizes.size()]);
    benchmark::DoNotOptimize(live[slot]);
    ++n;
  }
  for (void* p : live) std::free(p);
}
BENCHMARK(BM_MallocChurn);

}  // namespace
