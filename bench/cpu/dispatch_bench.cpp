// The cost of reaching guest code by address and the kernel by ordinal,
// beside a plain indirect host call, and of the commit check.
#include <benchmark/benchmark.h>

#include "bench/support/guest_space.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/exports.h"
#include "runtime/kernel/memory.h"

namespace {

// Adding 4 to esp takes back the 4 bytes each timing loop subtracts before its call, as a guest
// return would by popping the return address. The stack pointer therefore ends every pass where it
// began, whatever the iteration count.
void Leaf(X86Context& ctx, uint8_t*) {
  ctx.esp += 4;
}

struct Setup {
  Setup() {
    benchsupport::EnsureGuestSpace();
    cpu::RegisterFunction(0x40000, Leaf);
    kernel::RegisterExport(399, "BenchLeaf", Leaf);
    dispatch::Init();
    top = mem::AllocStack(0x10000);
  }
  uint32_t top;
};

// The function-local static runs the set-up once, on the first call from whichever benchmark comes
// first.
Setup& S() {
  static Setup s_setup;
  return s_setup;
}

void BM_PlainIndirectHostCall(benchmark::State& state) {
  alignas(64) X86Context ctx{};
  ctx.esp = S().top - 16;
  // Volatile makes every pass load the pointer again, so the compiler cannot turn the call into a
  // direct or inlined one.
  X86Function volatile fn = Leaf;
  for (auto _ : state) {
    ctx.esp -= 4;
    fn(ctx, kernel::g_base);
  }
  benchmark::DoNotOptimize(ctx.esp);
}
BENCHMARK(BM_PlainIndirectHostCall);

void BM_IcallToTranslatedCode(benchmark::State& state) {
  alignas(64) X86Context ctx{};
  ctx.esp = S().top - 16;
  uint32_t volatile target = 0x40000;
  for (auto _ : state) {
    ctx.esp -= 4;
    x86_icall(ctx, kernel::g_base, target);
  }
  benchmark::DoNotOptimize(ctx.esp);
}
BENCHMARK(BM_IcallToTranslatedCode);

void BM_KernelGate(benchmark::State& state) {
  alignas(64) X86Context ctx{};
  ctx.esp = S().top - 16;
  uint32_t volatile ordinal = 399;
  for (auto _ : state) {
    ctx.esp -= 4;
    x86_kernel(ctx, kernel::g_base, ordinal);
  }
  benchmark::DoNotOptimize(ctx.esp);
}
BENCHMARK(BM_KernelGate);

void BM_IsCommitted(benchmark::State& state) {
  uint32_t a = S().top - 16;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mem::IsCommitted(a));
    // Flipping bit 12 alternates between two addresses 4 KiB apart, so successive checks do not
    // repeat the same one.
    a ^= 0x1000;
  }
}
BENCHMARK(BM_IsCommitted);

}  // namespace
