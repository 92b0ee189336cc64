// The Direct3D 12 renderer's per-draw state work (ns): building and hashing
// the pipeline key, and describing, hashing and finding the draw's sampler
// set; beside gpu::Hash of the same bytes as the plain baseline.
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/gpu/d3d12/logic/draw_rules.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"
#include "runtime/gpu/shaders/hash.h"

namespace {

using namespace gpu::d3d12;

struct Draw {
  std::unique_ptr<gpu::State> state = std::make_unique<gpu::State>();
  gpu::Assembled assembled;
  BoundTargets targets;
  gpu::TexInfo info[4] = {};
  Draw() {
    gpu::State& s = *state;
    s.Method(kMethodBlendEnable) = 1;
    s.Method(kMethodBlendSrc) = 0x302;
    s.Method(kMethodBlendDst) = 0x303;
    s.Method(kMethodDepthEnable) = 1;
    s.Method(kMethodDepthWrite) = 1;
    s.Method(kMethodDepthFunc) = 0x203;
    s.Method(kMethodColorMask) = 0x01010101;
    s.render_states[kRsCullMode] = 0x901;
    for (int t = 0; t < 4; ++t) {
      s.texture_states[t][3] = s.texture_states[t][4] = 2;
      s.texture_states[t][5] = 2;
      info[t].kind = gpu::TexInfo::k2D;
    }
    assembled.input_mask = 0x0F;
    for (unsigned r = 0; r < 4; ++r) assembled.elements[r] = {2, 0, static_cast<uint16_t>(16 * r)};
    targets.color = targets.depth = true;
    targets.color_format = 87;
    targets.depth_scaled_width = targets.depth_width = 640;
  }
};

void BM_PsoKeyAndSamplerSet(benchmark::State& bench) {
  Draw d;
  SamplerRing ring;
  auto never = [] {};
  for (auto _ : bench) {
    const PsoKey key = MakePsoKey(*d.state, d.assembled, d.targets, 0x1234, 0x5678);
    benchmark::DoNotOptimize(HashPsoKey(key));
    SamplerDesc descs[4];
    for (unsigned s = 0; s < 4; ++s) descs[s] = StageSampler(*d.state, s, d.info[s], false, 0, 4);
    benchmark::DoNotOptimize(ring.Find(gpu::Hash(descs, sizeof descs, gpu::kHashSeed), never));
  }
}
BENCHMARK(BM_PsoKeyAndSamplerSet);

// The plain equivalent: hashing the same number of bytes, nothing built.
void BM_HashOfTheSameBytes(benchmark::State& bench) {
  static unsigned char bytes[sizeof(PsoKey) + 4 * sizeof(SamplerDesc)] = {1, 2, 3};
  for (auto _ : bench) {
    benchmark::DoNotOptimize(gpu::Hash(bytes, sizeof(PsoKey), gpu::kHashSeed));
    benchmark::DoNotOptimize(
        gpu::Hash(bytes + sizeof(PsoKey), 4 * sizeof(SamplerDesc), gpu::kHashSeed));
  }
}
BENCHMARK(BM_HashOfTheSameBytes);

}  // namespace
