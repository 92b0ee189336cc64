// Per-draw key building and hashing (ns), and text generation per shader (µs).
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/gpu/shaders/compile.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/shaders/keys.h"
#include "runtime/gpu/state/state.h"

namespace {

using gpu::TexInfo;

// Fills in just enough state for the key builders. With combiners set, a pixel shader is attached
// as well; otherwise state->ps is left as constructed.
std::unique_ptr<gpu::State> DrawState(bool combiners) {
  auto state = std::make_unique<gpu::State>();
  for (int s = 0; s < 4; ++s) {
    auto& ts = state->texture_states[s];
    ts[12] = 4;
    ts[14] = 2;
    ts[15] = 1;
    ts[16] = 4;
    // The stage index is the one value that differs between the four stages.
    ts[28] = s;
    ts[21] = 2;
  }
  state->render_states[102] = 1;
  state->render_states[103] = 1;
  state->light_mask = 0x7;
  state->vs_handle = 0x152;
  if (combiners) {
    state->ps = std::make_shared<gpu::PixelShader>();
    // Repeats the low byte of i in all four bytes, so i = 3 gives 0x03030303 and neighbouring
    // words differ.
    for (unsigned i = 0; i < gpu::kPixelDefinitionWords; ++i) state->ps->def[i] = i * 0x01010101u;
    // Shifts bind tighter than |, so this is 1 + 0xC0 + 0x400 + 0x18000 = 0x184C1.
    state->render_states[136] = 1 | 6 << 5 | 1 << 10 | 3 << 15;
  }
  return state;
}

const TexInfo kTex[4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};

void PixelKeyAndHash(benchmark::State& bench, bool combiners) {
  auto state = DrawState(combiners);
  for (auto _ : bench) {
    // The key is rebuilt on every pass, so the figure covers building and hashing together.
    gpu::PixelKey key = gpu::MakePixelKey(*state, kTex);
    benchmark::DoNotOptimize(gpu::Hash(&key, sizeof key, gpu::kHashSeed));
  }
}
void BM_PixelKeyAndHash_FixedStages(benchmark::State& bench) {
  PixelKeyAndHash(bench, false);
}
void BM_PixelKeyAndHash_Combiners(benchmark::State& bench) {
  PixelKeyAndHash(bench, true);
}
BENCHMARK(BM_PixelKeyAndHash_FixedStages);
BENCHMARK(BM_PixelKeyAndHash_Combiners);

// The fixed-function vertex-shader cache key as the renderer chains it.
void BM_FixedKeyAndHash(benchmark::State& bench) {
  auto state = DrawState(false);
  const unsigned input_mask = 0x021D;
  const unsigned long long conversions = 0x10;
  for (auto _ : bench) {
    gpu::FixedKey key = gpu::MakeFixedKey(*state);
    // The input mask with bit 16 set, 0x1021D, seeds the first hash, and each result seeds the
    // next. Changing the order of the three steps would change the final value.
    uint64_t h = gpu::Hash(&state->vs_handle, 4, input_mask | 0x10000);
    h = gpu::Hash(&conversions, 8, h);
    benchmark::DoNotOptimize(gpu::Hash(&key, sizeof key, h));
  }
}
BENCHMARK(BM_FixedKeyAndHash);

// Emits four tokens per instruction, so 16 instructions give 64 tokens. The fields vary with i, so
// that the generator does not see one instruction repeated.
std::vector<unsigned> SampleProgram(int instructions) {
  std::vector<unsigned> tokens;
  for (int i = 0; i < instructions; ++i) {
    // mac runs through 1 to 12, while ilu is nonzero only on every third instruction: i = 3 gives
    // 4 and 4, i = 4 gives 5 and 0.
    const unsigned mac = 1 + i % 12, ilu = i % 3 == 0 ? 1 + i % 7 : 0;
    tokens.push_back(0);
    tokens.push_back(ilu << 25 | mac << 21 | (i % 96) << 13 | (i % 4) << 9 | 0x1B);
    tokens.push_back((i % 12) << 28 | 1u << 26 | 0x1B << 17 | 1u << 11 | 0x1B << 2);
    // Every fifth instruction carries extra fields, for example 0xF850 at i = 5. Bit 0 is set in
    // the last instruction alone.
    tokens.push_back(1u << 28 | 0xF << 24 | (i % 12) << 20 | 0x8 << 16 |
                     (i % 5 == 0 ? 0xF << 12 | 1 << 11 | (9 + i % 4) << 3 : 0) |
                     (i == instructions - 1));
  }
  return tokens;
}

void BM_VertexProgramHlsl(benchmark::State& bench) {
  auto tokens = SampleProgram(static_cast<int>(bench.range(0)));
  for (auto _ : bench) benchmark::DoNotOptimize(gpu::VertexProgramHlsl(tokens, 0x021F, 0));
}
BENCHMARK(BM_VertexProgramHlsl)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_FixedVertexHlsl(benchmark::State& bench) {
  auto state = DrawState(false);
  // Built ahead of the loop, so that only the text generation is timed.
  gpu::FixedKey key = gpu::MakeFixedKey(*state);
  for (auto _ : bench) benchmark::DoNotOptimize(gpu::FixedVertexHlsl(0x021D, false, 0, key));
}
BENCHMARK(BM_FixedVertexHlsl)->Unit(benchmark::kMicrosecond);

void PixelHlsl(benchmark::State& bench, bool combiners) {
  auto state = DrawState(combiners);
  gpu::PixelKey key = gpu::MakePixelKey(*state, kTex);
  // Replaces whatever MakePixelKey put in control, for the combiner case only.
  if (combiners) key.control = 8;
  for (auto _ : bench) benchmark::DoNotOptimize(gpu::PixelHlsl(key));
}
void BM_PixelHlsl_FixedStages(benchmark::State& bench) {
  PixelHlsl(bench, false);
}
void BM_PixelHlsl_Combiners(benchmark::State& bench) {
  PixelHlsl(bench, true);
}
BENCHMARK(BM_PixelHlsl_FixedStages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelHlsl_Combiners)->Unit(benchmark::kMicrosecond);

// For scale: what a cache miss costs after generation.
void BM_CompileFixedVertex(benchmark::State& bench) {
  auto state = DrawState(false);
  // The text is generated once, so the loop times compilation alone, on the same source each pass.
  std::string text = gpu::FixedVertexHlsl(0x021D, false, 0, gpu::MakeFixedKey(*state));
  for (auto _ : bench) benchmark::DoNotOptimize(gpu::CompileHlsl(text, gpu::ShaderStage::kVertex));
}
BENCHMARK(BM_CompileFixedVertex)->Unit(benchmark::kMillisecond);

}  // namespace
