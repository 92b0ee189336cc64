// Shape collision per frame: every shape of a 16-shape set (spheres and
// capsules) tested against a list of 8 sets of 16 mixed shapes (spheres,
// capsules, solid boxes, box interiors), then the push sum over the hit
// chain. Beside it: a plain host loop of sphere-sphere tests over the same
// number of pairs. Counter pairs: pair tests per iteration; the time per
// pair is the iteration time divided by it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/model/collision/shape_records.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::model::collision;

constexpr int kShapes = 16, kSets = 8;
constexpr uint32_t kList = kListRecords + kListRecordSize * 2;

struct World {
  X86Context* ctx = nullptr;
  uint32_t probe = 0;
};

void Shape(uint32_t shape, uint32_t kind, uint32_t matrix, float x, float y, float z) {
  guest::Write32(shape + kShapeFlags, kind);
  guest::Write32(shape + kShapeMatrix, matrix);
  guest::Write32(shape + kShapeMatrix2, 0);
  const float lo[3] = {x - 1, y - 1, z - 1}, hi[3] = {x + 1, y + 1, z + 1};
  guest::WriteBytes(shape + kShapeFirst, lo, sizeof lo);
  guest::WriteF32(shape + kShapeRadius, 1.0f);
  guest::WriteBytes(shape + kShapeSecond, hi, sizeof hi);
}

World& Guest() {
  static World* s_world = [] {
    benchsupport::EnsureGuestSpace();
    auto* w = new World;
    w->ctx = &benchsupport::NewGuestContext();
    X86Context& ctx = *w->ctx;
    uint32_t base = 0, size = 0x40000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    guest::WriteF32(0x13FC68, 0.0f);
    guest::WriteF32(0x13FD18, 1.0f);
    guest::Call(ctx, sub_00079F50, {game::heap::kGameHeap, base, size});
    guest::Call(ctx, sub_0006F570, {kListRecords, kListRecordCount});
    const uint32_t m = benchsupport::Scratch();
    const float id[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    guest::WriteBytes(m, id, sizeof id);
    const uint32_t kinds[] = {kSphere, kCapsule, kSolidBox | 0x3F0000, kBoxInterior | 0x3F0000};
    for (int s = 0; s < kSets; ++s) {
      const uint32_t set = guest::Call(ctx, sub_0006F660, {kShapes, kList});
      guest::Write32(set + kSetCategories, 1);
      for (int i = 0; i < kShapes; ++i)
        Shape(ShapeAt(set, i), kinds[(s + i) % 4], m, 3.0f * i, 2.0f * s, 0);
    }
    w->probe = guest::Call(ctx, sub_0006F660, {kShapes, kListRecords});
    for (int i = 0; i < kShapes; ++i)
      Shape(ShapeAt(w->probe, i), i % 2 ? kCapsule : kSphere, m, 3.0f * i + 0.5f, 7.0f, 0.5f);
    return w;
  }();
  return *s_world;
}

void BM_ShapeSetAgainstList(benchmark::State& state) {
  World& w = Guest();
  X86Context& ctx = *w.ctx;
  double depth = 0;
  for (auto _ : state) {
    for (int i = 0; i < kShapes; ++i) {
      guest::Call(ctx, sub_00072250, {w.probe, static_cast<uint32_t>(i), 1, 0, kList});
      depth += guest::CallFloat(ctx, sub_0006FAE0, {kList});
    }
  }
  benchmark::DoNotOptimize(depth);
  state.counters["pairs"] = kShapes * kSets * kShapes;
}
BENCHMARK(BM_ShapeSetAgainstList)->Unit(benchmark::kMicrosecond);

// The same number of sphere-sphere pairs as plain host arithmetic.
void BM_HostSpherePairs(benchmark::State& state) {
  struct Sphere {
    float x, y, z, r, depth;
  };
  std::vector<Sphere> others(kSets * kShapes), probes(kShapes);
  for (int s = 0; s < kSets; ++s)
    for (int i = 0; i < kShapes; ++i) others[s * kShapes + i] = {3.0f * i, 2.0f * s, 0, 1, 0};
  for (int i = 0; i < kShapes; ++i) probes[i] = {3.0f * i + 0.5f, 7.0f, 0.5f, 1, 0};
  float sum = 0;
  for (auto _ : state) {
    for (const Sphere& a : probes) {
      for (Sphere& b : others) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz), reach = a.r + b.r;
        if (d <= reach) b.depth = reach - d;
        sum += b.depth;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["pairs"] = kShapes * kSets * kShapes;
}
BENCHMARK(BM_HostSpherePairs)->Unit(benchmark::kMicrosecond);

}  // namespace
