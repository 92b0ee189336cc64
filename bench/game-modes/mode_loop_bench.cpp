// One frame of the mode loop over 200 tasks, with the loader step, frame
// begin, pad update, entry walk and present as empty routines, beside a host
// loop making the same number of indirect calls of host functions.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/guest_space.h"
#include "game/modes/modes.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr int kTasks = 200;
constexpr uint32_t kHandler = 0x50000;
uint32_t s_heap_next = 0;
uint64_t s_calls = 0;  // every fake and handler call

void Empty(X86Context& ctx) {
  ++s_calls;
  guest::Return(ctx);
}

}  // namespace

// A bump GameHeap: tasks are made once and never freed.
extern "C" void sub_00079FF0(X86Context& ctx, uint8_t*) {
  ctx.eax = s_heap_next;
  s_heap_next += (guest::Arg(ctx, 1) + 31) & ~31u;
  guest::Return(ctx);
}
extern "C" void sub_00079FA0(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
extern "C" void sub_00078D70(X86Context& ctx, uint8_t*) {
  Empty(ctx);
}
extern "C" void sub_000791D0(X86Context& ctx, uint8_t*) {
  Empty(ctx);
}
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  Empty(ctx);
}
extern "C" void sub_000274B0(X86Context& ctx, uint8_t*) {
  Empty(ctx);
}
extern "C" void sub_00026C60(X86Context& ctx, uint8_t*) {
  Empty(ctx);
}

namespace {

void Handler(X86Context& ctx, uint8_t*) {
  ++s_calls;
  ctx.eax = 0;
  guest::Return(ctx);
}

X86Context& Guest() {
  static X86Context* s_ctx = [] {
    cpu::RegisterFunction(kHandler, Handler);
    X86Context* ctx = &benchsupport::NewGuestContext();
    s_heap_next = benchsupport::Scratch();
    guest::Call(*ctx, sub_0007BE30);
    for (uint32_t i = 0; i < kTasks; ++i) guest::Call(*ctx, sub_0007BD30, {i % 30, kHandler, 16});
    return ctx;
  }();
  return *s_ctx;
}

// The calls one frame makes, counted once.
uint64_t CallsPerFrame() {
  X86Context& ctx = Guest();
  const uint64_t before = s_calls;
  game::modes::DrawnFrame(ctx);
  return s_calls - before;
}

void BM_ModeLoopFrame(benchmark::State& state) {
  X86Context& ctx = Guest();
  const uint64_t calls = CallsPerFrame();
  for (auto _ : state) {
    game::modes::DrawnFrame(ctx);
    benchmark::DoNotOptimize(guest::Read32(game::modes::kLeaveWord));
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModeLoopFrame);

void HostCall(X86Context& ctx, uint8_t*) {
  ctx.eax = ctx.ecx;
}

void BM_HostIndirectCalls(benchmark::State& state) {
  X86Context& ctx = Guest();
  std::vector<X86Function> calls(CallsPerFrame(), HostCall);
  benchmark::DoNotOptimize(calls.data());
  for (auto _ : state) {
    for (X86Function fn : calls) {
      benchmark::DoNotOptimize(fn);
      fn(ctx, kernel::g_base);
    }
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = static_cast<double>(calls.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostIndirectCalls);

}  // namespace
