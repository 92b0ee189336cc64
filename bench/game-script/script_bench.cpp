// A script thread running an add and a counted loop back to it, 1,000 passes
// a frame through the runner, in ns per instruction; beside a host loop that
// makes the same two steps through a table of function pointers.
#include <benchmark/benchmark.h>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/script_builder.h"

namespace {

constexpr uint32_t kPasses = 1000;
constexpr uint32_t kPerFrame = 2 * kPasses + 3;  // jump, set r20, the pairs, wait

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
    img.Header(1, 0, 16);
    const Label top = img.Here();
    img.Op(kWordFamily, 0xC85C7, R(20), Imm(kPasses));
    const Label add = img.Here();
    img.Op(kWordFamily, 0xC84EE, R(5), Imm(1));
    img.Op(kFlowFamily, 0xC7F15);
    img.Target(add);
    img.Imm16(kFlowFamily, 0xC7C59, 1);
    img.Op(kFlowFamily, 0xC7F54);
    img.Target(top);
    img.Finish();
    return Program{ctx, StartProgram(*ctx, img.image(), 0)};
  }();
  return s_program;
}

void BM_ScriptAddAndLoop(benchmark::State& state) {
  Program& p = Guest();
  for (auto _ : state) benchmark::DoNotOptimize(scriptbuild::RunFrame(*p.ctx, p.task));
  state.SetItemsProcessed(state.iterations() * kPerFrame);
}
BENCHMARK(BM_ScriptAddAndLoop);

// The host equivalent: the same two steps as indirect calls over a register file.
struct Registers {
  uint32_t r[24];
};
using Step = uint32_t (*)(Registers&, uint32_t);
uint32_t Add(Registers& regs, uint32_t at) {
  regs.r[5] += 1;
  return at + 1;
}
uint32_t Loop(Registers& regs, uint32_t at) {
  return --regs.r[20] != 0 ? at - 1 : at + 1;
}
Step g_steps[2] = {Add, Loop};

void BM_HostIndirectCalls(benchmark::State& state) {
  Registers regs{};
  for (auto _ : state) {
    regs.r[20] = kPasses;
    uint32_t at = 0;
    while (at < 2) at = g_steps[at](regs, at);
    benchmark::DoNotOptimize(regs);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kPasses);
}
BENCHMARK(BM_HostIndirectCalls);

}  // namespace
