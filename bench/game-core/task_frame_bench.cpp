// One frame of the task manager over 200 tasks (the three priority-range
// walks a frame makes, then with the end-of-frame broadcast as well), beside
// a loop of 200 indirect calls of host functions.
#include <benchmark/benchmark.h>

#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace {

constexpr int kTasks = 200;
constexpr uint32_t kHandler = 0x50000;
uint32_t s_heap_next = 0;

}  // namespace

// A bump GameHeap for the bench: tasks are made once and never freed.
extern "C" void sub_00079FF0(X86Context& ctx, uint8_t*) {
  // Returns the current position in eax, then advances by the requested size rounded up to 32
  // bytes, so 40 bytes take 64. The requests must together fit the 0x10000 bytes committed in
  // Guest().
  ctx.eax = s_heap_next;
  s_heap_next += (guest::Arg(ctx, 1) + 31) & ~31u;
  guest::Return(ctx);
}
extern "C" void sub_00079FA0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

namespace {

void Handler(X86Context& ctx, uint8_t*) {
  ctx.eax = guest::Arg(ctx, 1);
  guest::Return(ctx);
}

X86Context& Guest() {
  static X86Context* s_ctx = [] {
    harness::EnsureGuestSpace();
    mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    auto* ctx = new X86Context;
    cpu::ResetContext(*ctx);
    ctx->esp = mem::AllocStack(0x10000) - 16;
    uint32_t heap = 0, size = 0x10000;
    mem::AllocateVirtual(heap, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    // The heap position has to be set before the guest calls below, since the allocator above
    // starts from it.
    s_heap_next = heap;
    cpu::RegisterFunction(kHandler, Handler);
    dispatch::Init();
    guest::Call(*ctx, sub_0007BE30);
    // Priorities cycle through 0 to 29, so 0 to 19 get seven tasks each and 20 to 29 get six, 200
    // in all.
    for (uint32_t i = 0; i < kTasks; ++i) guest::Call(*ctx, sub_0007BD30, {i % 30, kHandler, 16});
    return ctx;
  }();
  return *s_ctx;
}

// With exclusive upper bounds the three ranges meet without overlap and cover priorities 0 to 29,
// visiting 30, 35 and 135 tasks. That is why a pass counts as 200 items.
void Walks(X86Context& ctx) {
  guest::Call(ctx, sub_0007BE80, {25, 30});
  guest::Call(ctx, sub_0007BE80, {0, 5});
  guest::Call(ctx, sub_0007BE80, {5, 25});
}

void BM_TaskFrameWalks(benchmark::State& state) {
  X86Context& ctx = Guest();
  for (auto _ : state) Walks(ctx);
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskFrameWalks);

void BM_TaskFrameWithBroadcast(benchmark::State& state) {
  X86Context& ctx = Guest();
  for (auto _ : state) {
    Walks(ctx);
    benchmark::DoNotOptimize(guest::Call(ctx, sub_0007BF50, {8}));
  }
  // Each task counts twice here, once for the walks and once for the broadcast.
  state.SetItemsProcessed(state.iterations() * kTasks * 2);
}
BENCHMARK(BM_TaskFrameWithBroadcast);

// Only copies a register, so the loop that uses it measures little beyond the indirect call.
void HostHandler(X86Context& ctx, uint8_t*) {
  ctx.eax = ctx.ecx;
}

void BM_HostIndirectCalls(benchmark::State& state) {
  X86Context& ctx = Guest();
  X86Function calls[kTasks];
  for (auto& fn : calls) fn = HostHandler;
  benchmark::DoNotOptimize(calls);
  for (auto _ : state) {
    for (X86Function fn : calls) {
      // Hiding each pointer from the compiler keeps the call indirect, though all 200 entries hold
      // the same function.
      benchmark::DoNotOptimize(fn);
      fn(ctx, kernel::g_base);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_HostIndirectCalls);

}  // namespace
