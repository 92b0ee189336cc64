// The stage compiler on two graphs: an eight-material model (a chain of
// eight material stages over S1) and a root whose eight operands read eight
// independent stages (every one of the 8! orders is searched). Each is
// timed per compile (the graph is rebuilt outside the timing) and beside a
// plain host topological sort (Kahn's, over 32-bit masks) of the same
// dependency masks. Counter "orders" is the orders the search evaluated.
#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/classes/instance_alloc.h"
#include "game/heap/engine_heap.h"
#include "game/pools/fixed_pool.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"
#include "tests/game-shading/shading_tables.h"

// The stage slot of an execution position, as the shading tests answer it.
extern "C" void sub_00020410(X86Context& ctx, uint8_t*) {
  const uint32_t n = guest::Arg(ctx, 0);
  ctx.eax = n < 15 ? n : 15;
  guest::Return(ctx);
}

namespace {

using namespace game::shading;

constexpr uint32_t Z = 7, T = kTextureInput;

struct Graphs {
  X86Context* ctx;
  uint32_t head, records, colour_record;
};

Graphs& Guest() {
  static Graphs s_graphs = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    uint32_t memory = 0, size = 0x100000;
    mem::AllocateVirtual(memory, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    guest::Call(*ctx, sub_00033C70, {memory, memory + size, 4});
    const uint32_t arena = guest::Call(*ctx, sub_00033CE0, {memory + 0x100, memory + size});
    guest::Write32(game::engine_heap::kMainArena, arena);
    guest::Call(*ctx, sub_0001C290, {size - 0x100, 0});
    guest::Write32(game::pools::kPoolList, 0);
    testing_shading::WriteShadingTables();
    const uint32_t scratch = benchsupport::Scratch();
    return Graphs{ctx, scratch, scratch + 4, scratch + 0x100};
  }();
  return s_graphs;
}

uint32_t Call(X86Function fn, std::initializer_list<uint32_t> args) {
  return guest::Call(*Guest().ctx, fn, args);
}

uint32_t NewStage() {
  return Call(sub_000208D0, {Guest().head});
}
void Operands(X86Function fn, uint32_t s, std::array<uint32_t, 8> o) {
  Call(fn, {s, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]});
}

// S1 of a model (colour 1 and the value as constants), then eight materials
// of colour mode 0x40000 and alpha mode 0x300000, each reading the last.
uint32_t EightMaterials() {
  const Graphs& g = Guest();
  uint32_t s = NewStage();
  const uint32_t c1 = Call(sub_00020920, {g.colour_record + 4, 1, 0, g.head});
  const uint32_t c2 = Call(sub_00020920, {g.colour_record + 12, 6, 3, g.head});
  Call(sub_000209A0, {s, 0, 0, 0, 1});
  Operands(sub_00020C80, s, {Z, 0, Z, 0, Z, 0, 1, c1});
  Call(sub_000209E0, {s, 0, 0, 0, 1});
  Operands(sub_00020E20, s, {Z, 0, Z, 0, Z, 0, 6, c2});
  for (uint32_t m = 0; m < 8; ++m) {
    const uint32_t n = NewStage();
    Call(sub_00020E80, {n, 0x14B100 + 0x100 * m, 255});
    Call(sub_000209A0, {n, 0, 0, 0, 1});
    Operands(sub_00020C80, n, {Z, 0, 1, s, 1, T, Z, 0});
    Call(sub_000209E0, {n, 0, 0, 0, 1});
    Operands(sub_00020E20, n, {Z, 0, 5, s, 5, T, Z, 0});
    s = n;
  }
  return s;
}

// A root whose colour A..D read the colour of four stages and whose alpha
// A..D the alpha of four others; no two of them depend on each other.
uint32_t EightIndependent() {
  uint32_t kids[8];
  for (uint32_t i = 0; i < 8; ++i) {
    kids[i] = NewStage();
    const bool colour = i < 4;
    Call(colour ? sub_000209A0 : sub_000209E0, {kids[i], 5, 0, 0, 0});
    Operands(colour ? sub_00020C80 : sub_00020E20, kids[i],
             {1, T, colour ? 8u : 9u, 0, 2, T, Z, 0});
  }
  const uint32_t root = NewStage();
  Call(sub_000209A0, {root, 5, 0, 0, 0});
  Call(sub_000209E0, {root, 5, 0, 0, 0});
  Operands(sub_00020C80, root, {1, kids[0], 1, kids[1], 1, kids[2], 1, kids[3]});
  Operands(sub_00020E20, root, {2, kids[4], 2, kids[5], 2, kids[6], 2, kids[7]});
  return root;
}

void FreeAll() {
  const Graphs& g = Guest();
  for (uint32_t r = guest::Read32(g.records); r != 0;) {
    const uint32_t next = guest::Read32(r);
    Call(sub_00012DA0, {r, kRecordBytes});
    r = next;
  }
  guest::Write32(g.records, 0);
  guest::Write32(g.head, Call(sub_000206E0, {guest::Read32(g.head), kAnyType, 1}));
}

void Compile(benchmark::State& state, uint32_t (*build)()) {
  const Graphs& g = Guest();
  guest::Write32(g.head, 0);
  uint64_t records = 0;
  const uint64_t orders_before = g_orders_evaluated;
  for (auto _ : state) {
    state.PauseTiming();
    const uint32_t root = build();
    state.ResumeTiming();
    records = Call(sub_00021970, {root, g.records, g.head});
    state.PauseTiming();
    FreeAll();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["orders"] = static_cast<double>(g_orders_evaluated - orders_before) /
                             static_cast<double>(state.iterations());
}

void BM_CompileEightMaterials(benchmark::State& state) {
  Compile(state, EightMaterials);
}
BENCHMARK(BM_CompileEightMaterials)->Unit(benchmark::kMicrosecond);

void BM_CompileEightIndependent(benchmark::State& state) {
  Compile(state, EightIndependent);
}
BENCHMARK(BM_CompileEightIndependent)->Unit(benchmark::kMicrosecond);

// Kahn's topological sort over dependency masks: stage i needs the stages of
// masks[i]; returns the stages in an order that puts needs first.
std::vector<int> TopologicalSort(const std::vector<uint32_t>& masks) {
  const int n = static_cast<int>(masks.size());
  std::vector<int> order;
  order.reserve(n);
  uint32_t done = 0;
  while (static_cast<int>(order.size()) < n) {
    for (int i = 0; i < n; ++i) {
      if ((done >> i & 1) == 0 && (masks[i] & ~done) == 0) {
        order.push_back(i);
        done |= 1u << i;
      }
    }
  }
  return order;
}

void HostSort(benchmark::State& state, const std::vector<uint32_t>& masks) {
  for (auto _ : state) {
    std::vector<uint32_t> copy = masks;
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize(TopologicalSort(copy));
  }
}

void BM_HostSortEightMaterials(benchmark::State& state) {
  // The compiled chain: eight stages, each needing the next.
  std::vector<uint32_t> masks(8);
  for (int i = 0; i < 7; ++i) masks[i] = 1u << (i + 1);
  HostSort(state, masks);
}
BENCHMARK(BM_HostSortEightMaterials)->Unit(benchmark::kMicrosecond);

void BM_HostSortEightIndependent(benchmark::State& state) {
  std::vector<uint32_t> masks(9);
  masks[0] = 0x1FE;
  HostSort(state, masks);
}
BENCHMARK(BM_HostSortEightIndependent)->Unit(benchmark::kMicrosecond);

}  // namespace
