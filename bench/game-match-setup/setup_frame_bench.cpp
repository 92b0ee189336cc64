// One frame of the set-up task with four ports playing in a match phase, the
// rest of the match code as empty routines, beside a host loop making the
// same number of indirect calls of host functions. A frame must allocate
// nothing: the GameHeap is replaced by a counting fake.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/guest_space.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/function_map.h"
#include "runtime/kernel/memory.h"

using namespace match_setup;

namespace {

uint64_t s_allocations = 0;

void Empty(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx);
}

// The routines one frame runs: the handler, the bookkeeping and its frame
// counters, four port machines, the count, the pad merge and its count, the
// pause step and four status displays.
constexpr uint64_t kCallsPerFrame = 15;

}  // namespace

extern "C" void sub_00079FF0(X86Context& ctx, uint8_t*) {
  ++s_allocations;
  ctx.eax = 0;
  guest::Return(ctx);
}

// The frame counters and the status display do nothing here.
extern "C" void sub_0003BB00(X86Context& ctx, uint8_t* base) {
  Empty(ctx, base);
}
extern "C" void sub_00059610(X86Context& ctx, uint8_t* base) {
  Empty(ctx, base);
}

namespace {

void WriteTable(uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    guest::Write32(address, w);
    address += 4;
  }
}

X86Context& Guest() {
  static X86Context* s_ctx = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    // Task state 1 runs the frame; ports in state 2 play; the merge and the
    // pause check run in phase 3.
    WriteTable(0x41A1C, {0x41900, 0x41910, 0x41920, 0x41930, 0x41940});
    guest::Write8(0x41A30 + 1, 1);
    WriteTable(0x59938, {0x59700, 0x59710, 0x59720, 0x59730, 0x59740});
    WriteTable(0x40F30, {0x40E6E, 0x40F2C});
    guest::Write8(0x40F37 + 3, 0);
    WriteTable(0x414B0, {0x41459, 0x414A0});
    guest::Write8(0x414B7 + 3, 0);
    SetWord(kPortCount, 4);
    SetWord(kMode, 2);
    SetWord(kPhase, 3);
    for (uint32_t p = 0; p < kPortRecords; ++p) {
      guest::Write16(PortRecord(p) + port::kFlags, port_flag::kActive | port_flag::kInGame);
      SetHalf(PortRecord(p) + port::kNumber, static_cast<int32_t>(p));
      SetHalf(PortRecord(p) + port::kState, kPlaying);
      SetWord(PortRecord(p) + port::kTimer, 100);
    }
    const uint32_t data = benchsupport::Scratch();
    guest::Write32(data, 1);
    return ctx;
  }();
  return *s_ctx;
}

void Frame(X86Context& ctx) {
  guest::Call(ctx, sub_000418B0, {benchsupport::Scratch(), 0});
}

void BM_SetupFrame(benchmark::State& state) {
  X86Context& ctx = Guest();
  s_allocations = 0;
  for (auto _ : state) {
    Frame(ctx);
    benchmark::DoNotOptimize(guest::Read32(pads::combined::kRepeat));
  }
  if (s_allocations != 0) state.SkipWithError("a set-up frame allocated");
  state.counters["calls"] = static_cast<double>(kCallsPerFrame);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetupFrame);

void HostCall(X86Context& ctx, uint8_t*) {
  ctx.eax = ctx.ecx;
}

void BM_HostIndirectCalls(benchmark::State& state) {
  X86Context& ctx = Guest();
  std::vector<X86Function> calls(kCallsPerFrame, HostCall);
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
