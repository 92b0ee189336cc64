// No-op instructions of the core family (130 case bodies found through the
// image's byte and jump tables), 1,000 a frame through the runner, in ns per
// instruction; beside a host switch over 130 cases doing the same no-op
// steps.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/script_builder.h"

namespace {

constexpr uint32_t kNoOps = 1000;
constexpr uint32_t kPerFrame = kNoOps + 2;  // the no-ops, the wait and the jump
constexpr uint32_t kNothing = 0xDB7BB;

struct Program {
  X86Context* ctx;
  uint32_t task;
};

Program& Guest() {
  static Program s_program = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    using namespace scriptbuild;
    static Tables tables;
    ScriptImage img(tables, PrepareRunner(*ctx));
    img.Header(1, 32, 16);
    const Label top = img.Here();
    for (uint32_t i = 0; i < kNoOps; ++i) img.Op(kCoreFamily, kNothing);
    img.Imm16(kFlowFamily, 0xC7C59, 1);
    img.Op(kFlowFamily, 0xC7F54);
    img.Target(top);
    img.Finish();
    return Program{ctx, StartProgram(*ctx, img.image(), 0)};
  }();
  return s_program;
}

void BM_CoreFamilyNoOps(benchmark::State& state) {
  Program& p = Guest();
  for (auto _ : state) benchmark::DoNotOptimize(scriptbuild::RunFrame(*p.ctx, p.task));
  state.SetItemsProcessed(state.iterations() * kPerFrame);
}
BENCHMARK(BM_CoreFamilyNoOps);

// The host equivalent: a switch over 130 cases, each a different small
// step, picked by the instruction's code.
#define CASE(k)                 \
  case k:                       \
    registers[(k) % 24] += (k); \
    return at + 1;
#define CASES_10(t) \
  CASE(t##0)        \
  CASE(t##1) CASE(t##2) CASE(t##3) CASE(t##4) CASE(t##5) CASE(t##6) CASE(t##7) CASE(t##8) CASE(t##9)

__attribute__((noinline)) uint32_t Step(uint32_t code, uint32_t at, uint32_t* registers) {
  switch (code) {
    CASE(0)
    CASE(1)
    CASE(2)
    CASE(3) CASE(4) CASE(5) CASE(6) CASE(7) CASE(8) CASE(9) CASES_10(1) CASES_10(2) CASES_10(3)
        CASES_10(4) CASES_10(5) CASES_10(6) CASES_10(7) CASES_10(8) CASES_10(9) CASES_10(10)
            CASES_10(11) CASES_10(12)
  }
  return at + 1;
}

void BM_HostSwitch(benchmark::State& state) {
  std::vector<uint32_t> codes(kNoOps);
  for (uint32_t& code : codes) code = 128;  // the no-op body's place among the 130
  uint32_t registers[24] = {};
  for (auto _ : state) {
    for (uint32_t at = 0; at < kNoOps;) at = Step(codes[at], at, registers);
    benchmark::DoNotOptimize(registers);
  }
  state.SetItemsProcessed(state.iterations() * kNoOps);
}
BENCHMARK(BM_HostSwitch);

}  // namespace
