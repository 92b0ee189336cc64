// An uncontended critical-section enter and leave through the kernel exports,
// beside the floor it is built on: two locked read-modify-writes on one guest
// word.
#include <benchmark/benchmark.h>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/exports/critical_sections.h"

namespace {

// Both benchmarks get the same scratch block, so each Fixture initialises the section in it anew.
// The stack starts 0x8000 into that block and grows down towards the section at 0x100, which
// leaves 0x7F00 bytes for pushes.
struct Fixture {
  alignas(64) X86Context ctx{};
  uint32_t section = 0;

  Fixture() {
    benchsupport::EnsureGuestSpace();
    cpu::ResetContext(ctx);
    const uint32_t scratch = benchsupport::Scratch();
    ctx.esp = scratch + 0x8000;
    section = scratch + 0x100;
    kernel::kimpl_RtlInitializeCriticalSection(section);
  }
};

void BM_CriticalSectionEnterLeave(benchmark::State& state) {
  Fixture f;
  X86Function enter = kernel::g_exports[277].handler;
  X86Function leave = kernel::g_exports[294].handler;
  for (auto _ : state) {
    // The argument goes first, so that the return marker ends up on top as after a real call. The
    // loop never resets esp and relies on each handler to take both words off.
    guest::Push(f.ctx, f.section);
    guest::Push(f.ctx, guest::kReturnMarker);
    enter(f.ctx, kernel::g_base);
    guest::Push(f.ctx, f.section);
    guest::Push(f.ctx, guest::kReturnMarker);
    leave(f.ctx, kernel::g_base);
  }
  benchmark::DoNotOptimize(guest::Read32(f.section + 16));
}
BENCHMARK(BM_CriticalSectionEnterLeave);

void BM_TwoLockedGuestIncrements(benchmark::State& state) {
  Fixture f;
  uint32_t* word = guest::Word(f.section + 16);
  for (auto _ : state) {
    // The add and the subtract cancel out, so the word ends each pass at its starting value.
    benchmark::DoNotOptimize(__atomic_add_fetch(word, 1, __ATOMIC_SEQ_CST));
    benchmark::DoNotOptimize(__atomic_sub_fetch(word, 1, __ATOMIC_SEQ_CST));
  }
}
BENCHMARK(BM_TwoLockedGuestIncrements);

}  // namespace
