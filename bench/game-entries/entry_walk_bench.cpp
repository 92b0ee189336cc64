// EntryWalk over 550 entries of two frame handlers each, beside a host loop
// of indirect calls over an array of as many functions; IdHashLookup among
// 1400 keys beside std::unordered_map. Items are handler nodes and lookups.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "bench/support/guest_space.h"
#include "game/engine/engine_start.h"
#include "game/entries/entry_lists.h"
#include "game/heap/engine_heap.h"
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kEntries = 550;
constexpr uint32_t kNodes = 2 * kEntries;
constexpr uint32_t kKeys = 1400;
constexpr uint32_t kHandler = 0x13A000;

void Handler(X86Context& ctx, uint8_t*) {
  ctx.eax = guest::Arg(ctx, 0);
  guest::Return(ctx);
}

}  // namespace

// The scene tree's part of the list set-up does nothing in this program.
extern "C" void sub_000272D0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

namespace {

// The engine heap, the entry lists as the game sets them up (P = 63, W = 3),
// 550 entries spread over the lists with one node in walk lists 0 and 2, and
// 1400 ids in the default id table.
X86Context& Guest() {
  static X86Context* s_ctx = [] {
    cpu::RegisterFunction(kHandler, Handler);
    X86Context* ctx = &benchsupport::NewGuestContext();

    uint32_t memory = 0, size = 0x200000;
    mem::AllocateVirtual(memory, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    guest::Call(*ctx, sub_00033C70, {memory, memory + size, 4});
    const uint32_t arena = guest::Call(*ctx, sub_00033CE0, {memory + 0x100, memory + size});
    guest::Write32(game::engine_heap::kMainArena, arena);
    guest::Call(*ctx, sub_0001C290, {size - 0x100, 0});

    const uint32_t config = memory + 0x40;  // before the arena
    guest::Write32(config, 0x00030563);     // P = 63, L = 5, W = 3
    guest::Write32(config + 4, 0);
    guest::Call(*ctx, sub_00027AE0, {config});
    guest::Call(*ctx, sub_0001C390, {game::entries::kEntryPool, kEntries});
    guest::Call(*ctx, sub_0001C390, {game::entries::kNodePool, kNodes});
    for (uint32_t i = 0; i < kEntries; ++i) {
      const uint32_t e = guest::Call(*ctx, sub_00027E60, {i, (i * 7) % 64, i % 9});
      guest::Call(*ctx, sub_000283B0, {e, kHandler, 0});
      guest::Call(*ctx, sub_000283B0, {e, kHandler, 2});
    }

    guest::Call(*ctx, sub_00016730);
    guest::Call(*ctx, sub_0001C390, {game::id_hash::kNodePool, kKeys});
    guest::Call(*ctx, sub_00016750);
    for (uint32_t i = 0; i < kKeys; ++i) guest::Call(*ctx, sub_000167D0, {0, i * 2654435761u, i});
    return ctx;
  }();
  return *s_ctx;
}

void BM_EntryWalk(benchmark::State& state) {
  X86Context& ctx = Guest();
  for (auto _ : state) guest::Call(ctx, sub_000274B0);
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_EntryWalk);

void HostHandler(X86Context& ctx, uint8_t*) {
  ctx.eax = ctx.ecx;
}

void BM_HostIndirectCalls(benchmark::State& state) {
  X86Context& ctx = Guest();
  static X86Function calls[kNodes];
  for (auto& fn : calls) fn = HostHandler;
  benchmark::DoNotOptimize(calls);
  for (auto _ : state) {
    for (X86Function fn : calls) {
      benchmark::DoNotOptimize(fn);
      fn(ctx, kernel::g_base);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_HostIndirectCalls);

void BM_IdHashLookup(benchmark::State& state) {
  X86Context& ctx = Guest();
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guest::Call(ctx, sub_00016770, {0, (i % kKeys) * 2654435761u, 0}));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdHashLookup);

void BM_HostUnorderedMap(benchmark::State& state) {
  std::unordered_map<uint32_t, uint32_t> map;
  for (uint32_t i = 0; i < kKeys; ++i) map[i * 2654435761u] = i;
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find((i % kKeys) * 2654435761u));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostUnorderedMap);

}  // namespace
