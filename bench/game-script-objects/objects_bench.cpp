// One frame of 60 object-script groups of eight threads each, every thread
// running three instructions (integer add, yield, jump back) through the op table,
// with 400 value animators spread over the groups; beside a host loop of the
// same adds behind the same number of indirect calls. The ratio of the two
// per-frame times is the cost of running the frame as guest code.
#include <benchmark/benchmark.h>

#include "bench/support/guest_space.h"
#include "game/heap/free_list_pool.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/script_builder.h"

GUEST_DECLARE(0008F8F0);  // object-script pools

namespace {

using namespace game::script::objscript;

constexpr uint32_t kGroups = 60, kThreads = 8, kAnimators = 400;
constexpr uint8_t kControlOp = 1, kIntegerOp = 2;
constexpr uint8_t kYield = 2, kJump = 12, kAdd = 6;

void Table(uint32_t table, std::initializer_list<uint32_t> bodies) {
  uint32_t i = 0;
  for (uint32_t b : bodies) guest::Write32(table + 4 * i++, b);
}

X86Context& Frame() {
  static X86Context* s_ctx = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    const uint32_t memory = scriptbuild::PrepareRunner(*ctx);
    guest::Call(*ctx, sub_0008F8F0);
    // Enough threads for every group.
    guest::Write32(kThreadPool, guest::Call(*ctx, sub_0007A410, {kGroups * kThreads, 112}));
    // The runner's and the families' tables as the image holds them.
    Table(0x94E80, {0x94D86, 0x94D8D, 0x94E2B, 0x94E39, 0x94E78});
    for (uint32_t s = 0; s < 242; ++s) guest::Write8(0x94E94 + s, s < 2 ? s : 4);
    Table(0x94C94, {0x94994, 0x949A8, 0x949BE, 0x949E1, 0x94953, 0x94A00, 0x94B40, 0x94A77, 0x94AD6,
                    0x94B9F});
    Table(0x92D8C, {0x928A3, 0x928E6, 0x9292D, 0x92943, 0x9296E, 0x9298A, 0x92A29, 0x92A84,
                    0x92A9D, 0x92AD4, 0x92AEF, 0x92B07, 0x92B25, 0x92B41, 0x92B62, 0x92B87,
                    0x92BAC, 0x92BD1, 0x92BF6, 0x92C1B, 0x92C56, 0x92CA3, 0x92CE5, 0x92D60});
    Table(0x93538, {0x93002, 0x9301E, 0x93056, 0x9308A, 0x930BE, 0x93107, 0x93145});
    guest::Write32(kFamilyTable + 4 * kControlOp, 0x92880);
    guest::Write32(kFamilyTable + 4 * kIntegerOp, 0x92FE0);
    // add r16 += r17, yield, jump back to the add (its offset is relative to
    // its own word).
    const uint32_t code = memory;
    guest::Write32(code, kIntegerOp | kAdd << 8 | 16 << 16 | 17u << 24);
    guest::Write32(code + 4, kControlOp | kYield << 8);
    guest::Write32(code + 8, kControlOp | kJump << 8);
    guest::Write32(code + 12, static_cast<uint32_t>(-12));
    const uint32_t values = memory + 0x100;
    uint32_t made = 0;
    for (uint32_t i = 0; i < kGroups; ++i) {
      const uint32_t g = guest::Call(*ctx, sub_0009D460, {code, kThreads - 1, 0, 10});
      for (uint32_t k = 0; k < kThreads; ++k) {
        guest::Write32(ThreadAt(g, k) + thread::kPc, code);
        guest::Write32(ThreadAt(g, k) + 4 * 17, 1);
      }
      // Integer, float and vector adds with counters that do not run out.
      const uint32_t head = g + group::kAnimators;
      for (; made < kAnimators * (i + 1) / kGroups; ++made) {
        const uint32_t a = Take(kAnimatorPool);
        const uint16_t kind = static_cast<uint16_t>(made % 3 == 2 ? 4 : made % 3);
        guest::Write16(a, kind);
        const uint32_t p = values + 16 * (made % 64);
        const uint32_t counter = kind == 4 ? 32 : 24;
        if (kind == 4) {
          guest::WriteF32(a + 16, 0.5f);
          guest::Write32(a + 28, p);
        } else {
          guest::Write32(a + 16, 1);
          guest::Write32(a + 20, p);
        }
        guest::Write32(a + counter, 0);
        const uint32_t last = guest::Read32(head + node::kPrevious);
        guest::Write32(a + 4, a);
        guest::Write32(a + 8, last);
        guest::Write32(a + 12, head);
        guest::Write32(last + node::kNext, a + 4);
        guest::Write32(head + node::kPrevious, a + 4);
      }
    }
    return ctx;
  }();
  return *s_ctx;
}

void BM_ObjectScriptFrame(benchmark::State& state) {
  X86Context& ctx = Frame();
  for (auto _ : state) guest::Call(ctx, sub_0007BF50, {0});
  state.SetItemsProcessed(state.iterations());
  state.counters["us_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjectScriptFrame)->Unit(benchmark::kMicrosecond);

// The host equivalent: per thread three indirect calls (one of them an add),
// per animator one indirect call that adds.
using Step = void (*)(uint32_t*, uint32_t);
[[gnu::noinline]] void AddStep(uint32_t* v, uint32_t d) {
  *v += d;
}
[[gnu::noinline]] void NoStep(uint32_t*, uint32_t) {}

void BM_HostFrame(benchmark::State& state) {
  static uint32_t s_values[kGroups * kThreads + kAnimators];
  Step volatile add = AddStep, none = NoStep;
  for (auto _ : state) {
    for (uint32_t t = 0; t < kGroups * kThreads; ++t) {
      none(&s_values[t], 0);
      add(&s_values[t], 1);
      none(&s_values[t], 0);
    }
    for (uint32_t a = 0; a < kAnimators; ++a) add(&s_values[kGroups * kThreads + a], 1);
    benchmark::DoNotOptimize(s_values);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
