// Vertex and index assembly per draw: small and large index counts on the
// direct path (read in place), the gathered path (sparse indices), the
// rebuilt-list path (fans) and the CPU conversion path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/assembly/assembly.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kFvf = 0x002 | 0x040 | 0x100;  // position, colour, one texture set: 24 bytes
constexpr uint32_t kVertices = 60000;

struct Scene {
  gpu::State fvf, converted;
};

uint32_t GuestAlloc(uint32_t bytes) {
  uint32_t base = 0, size = bytes;
  mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
  return base;
}

const Scene& GetScene() {
  static const Scene* s_scene = [] {
    benchsupport::EnsureGuestSpace();
    auto* scene = new Scene;
    const uint32_t data = GuestAlloc(kVertices * 24);
    for (uint32_t i = 0; i < kVertices * 24; i += 4) guest::Write32(data + i, i);
    const uint32_t header = GuestAlloc(0x1000);
    guest::Write32(header + 4, data);
    scene->fvf.vs_handle = kFvf;
    scene->fvf.streams[0] = {header, 0};
    // Three shorts at a stride of 6 bytes: read on the CPU.
    scene->converted.vs_handle = 0x1001;
    scene->converted.vs = std::make_shared<gpu::VertexShader>();
    scene->converted.vs->inputs[0] = {0, 0, 0x35};
    scene->converted.streams[0] = {header, 6};
    return scene;
  }();
  return *s_scene;
}

// `count` indices of a mesh whose triangles use nearby vertices of a span.
std::vector<uint16_t> MeshIndices(unsigned count, unsigned span) {
  std::vector<uint16_t> v(count);
  std::mt19937 random(7);
  for (unsigned i = 0; i < count; ++i) {
    v[i] = static_cast<uint16_t>((i / 3 * span / (count / 3 + 1) + random() % 3) % span);
  }
  return v;
}

void Run(benchmark::State& bench, const gpu::State& state, unsigned type,
         const std::vector<uint16_t>& indices, unsigned count) {
  gpu::Assembled out;
  const auto* bytes =
      indices.empty() ? nullptr : reinterpret_cast<const unsigned char*>(indices.data());
  for (auto _ : bench) {
    benchmark::DoNotOptimize(gpu::Assemble(state, type, 0, count, bytes, out));
    benchmark::ClobberMemory();
  }
  bench.counters["indices"] = count;
}

void BM_DirectIndexed(benchmark::State& bench) {
  const auto count = static_cast<unsigned>(bench.range(0));
  const auto indices = MeshIndices(count, count / 2);
  Run(bench, GetScene().fvf, gpu::kTriangles, indices, static_cast<unsigned>(indices.size()));
}
BENCHMARK(BM_DirectIndexed)->Arg(6)->Arg(60)->Arg(3000)->Arg(30000);

void BM_Gathered(benchmark::State& bench) {
  auto indices = MeshIndices(static_cast<unsigned>(bench.range(0)), 20);
  indices[0] = kVertices - 1;  // one far vertex makes the range sparse
  Run(bench, GetScene().fvf, gpu::kTriangles, indices, static_cast<unsigned>(indices.size()));
}
BENCHMARK(BM_Gathered)->Arg(6)->Arg(3000);

void BM_FanRebuilt(benchmark::State& bench) {
  Run(bench, GetScene().fvf, gpu::kTriangleFan, {}, static_cast<unsigned>(bench.range(0)));
}
BENCHMARK(BM_FanRebuilt)->Arg(6)->Arg(30000);

void BM_CpuConverted(benchmark::State& bench) {
  const auto count = static_cast<unsigned>(bench.range(0));
  const auto indices = MeshIndices(count, count / 2);
  Run(bench, GetScene().converted, gpu::kTriangles, indices, static_cast<unsigned>(indices.size()));
}
BENCHMARK(BM_CpuConverted)->Arg(6)->Arg(30000);

}  // namespace
