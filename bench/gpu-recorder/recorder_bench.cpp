// The recorder's cost per draw on the guest thread, unchanged and with one
// changed render state, beside the plain comparison of the state spans
// it must do anyway; and the render thread's replay rate beside a loop of the
// same virtual calls. Bytes per draw are the batch payload a draw appends.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/support/guest_space.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/recorder/state_ranges.h"
#include "runtime/gpu/recorder/threaded.h"
#include "runtime/kernel/memory.h"

namespace {

class NullRenderer final : public gpu::Backend {
 public:
  bool Init(uint32_t, uint32_t) override { return true; }
  void Clear(const gpu::State&, uint32_t, const void*, uint32_t, uint32_t, float,
             uint32_t) override {}
  void Draw(const gpu::State& state, uint32_t, uint32_t, uint32_t count, const uint16_t*) override {
    benchmark::DoNotOptimize(&state);
    benchmark::DoNotOptimize(count);
  }
  void Copy(const gpu::Surface&, const gpu::Surface&, uint32_t, uint32_t, uint32_t) override {}
  void Present(const gpu::Surface&) override {}
  void Sync(uint32_t, uint32_t) override {}
  void SyncLate(uint32_t) override {}
  void Flush() override {}
  void SetGamma(const uint8_t*) override {}
};

// A typical draw's state: two textures, a vertex buffer and a render target.
gpu::State DrawState() {
  benchsupport::EnsureGuestSpace();
  gpu::State s;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t header = mem::AllocSystem(20, 16);
    guest::Write32(header, i < 3 ? 0x40001 : 0x10001);
    guest::Write32(header + 4, 0x00100000 * (i + 1));
    if (i < 2) s.textures[i] = header;
    if (i == 2) s.render_target = {header, 0x00300000, 0, 0};
    if (i == 3) s.streams[0] = {header, 32};
  }
  s.render_states[10] = 1;
  return s;
}

void RecordDraws(benchmark::State& bench, bool change) {
  gpu::State s = DrawState();
  gpu::recorder::Threaded recorder(std::make_unique<NullRenderer>());
  uint64_t bytes = 0, draws = 0;
  uint32_t i = 0;
  for (auto _ : bench) {
    if (change) s.render_states[20] = ++i;
    const size_t before = recorder.current().data.size();
    const uint64_t batch = recorder.current().number;
    recorder.Draw(s, 5, 0, 36, nullptr);
    if (recorder.current().number == batch) bytes += recorder.current().data.size() - before;
    ++draws;
    if ((draws & 0xFFF) == 0) recorder.Present(s.render_target);  // keep at most a frame queued
  }
  bench.counters["bytes_per_draw"] = static_cast<double>(bytes) / static_cast<double>(draws);
  bench.SetItemsProcessed(static_cast<int64_t>(draws));
}

void BM_RecordDrawUnchanged(benchmark::State& bench) {
  RecordDraws(bench, false);
}
void BM_RecordDrawOneChange(benchmark::State& bench) {
  RecordDraws(bench, true);
}

// The plain host equivalent: comparing the state spans of two states.
void BM_MemcmpStateSpans(benchmark::State& bench) {
  const auto a = std::make_unique<gpu::State>(), b = std::make_unique<gpu::State>();
  const auto* x = reinterpret_cast<const uint8_t*>(a.get());
  const auto* y = reinterpret_cast<const uint8_t*>(b.get());
  for (auto _ : bench) {
    int differs = 0;
    for (const auto& r : gpu::recorder::StateRanges()) {
      differs |= std::memcmp(x + r.offset, y + r.offset, r.length);
    }
    benchmark::DoNotOptimize(differs);
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations());
}

constexpr int kBatchDraws = 256;

void BM_ReplayDraws(benchmark::State& bench) {
  gpu::recorder::Shared shared;
  shared.inner = std::make_unique<NullRenderer>();
  gpu::recorder::Batch batch;
  for (int i = 0; i < kBatchDraws; ++i) {
    gpu::recorder::Cmd& cmd = batch.commands.emplace_back();
    cmd.kind = gpu::recorder::CmdKind::kDraw;
    cmd.a = 5;
    cmd.c = 36;
  }
  for (auto _ : bench) gpu::recorder::Replay(shared, batch);
  bench.SetItemsProcessed(bench.iterations() * kBatchDraws);
}

// The plain host equivalent: the same virtual calls in a loop.
void BM_VirtualDrawCalls(benchmark::State& bench) {
  std::unique_ptr<gpu::Backend> renderer = std::make_unique<NullRenderer>();
  benchmark::DoNotOptimize(renderer.get());
  const auto state = std::make_unique<gpu::State>();
  for (auto _ : bench) {
    for (int i = 0; i < kBatchDraws; ++i) renderer->Draw(*state, 5, 0, 36, nullptr);
  }
  bench.SetItemsProcessed(bench.iterations() * kBatchDraws);
}

BENCHMARK(BM_RecordDrawUnchanged);
BENCHMARK(BM_RecordDrawOneChange);
BENCHMARK(BM_MemcmpStateSpans);
BENCHMARK(BM_ReplayDraws);
BENCHMARK(BM_VirtualDrawCalls);

}  // namespace
