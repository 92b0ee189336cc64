// The two calls drawing code makes for every draw when nothing changed:
// applying a DrawStateRecord equal to the cached state (comparisons only),
// beside a host compare of 36 bytes against a cached copy; and copying the
// current view's matrix (an update that finds nothing to do, then 48 bytes),
// beside a host copy of 48 bytes. Items are calls.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/guest_space.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

constexpr uint32_t kRecordBytes = 36, kMatrixBytes = 48;

void Silent(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

struct Guest {
  X86Context* ctx;
  uint32_t record, view, eye, target, out;
};

// A record applied once, so the cache holds it; a view whose matrix is up to
// date, with eye and target unchanged.
Guest& Setup() {
  static Guest s_guest = [] {
    benchsupport::EnsureGuestSpace();
    mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
    auto* ctx = new X86Context;
    cpu::ResetContext(*ctx);
    ctx->esp = mem::AllocStack(0x10000) - 16;
    cpu::RegisterFunction(game::kEmptyRoutine, Silent);
    dispatch::Init();

    Guest g{ctx,
            benchsupport::Scratch(),
            benchsupport::Scratch() + 64,
            benchsupport::Scratch() + 256,
            benchsupport::Scratch() + 320,
            benchsupport::Scratch() + 384};
    const uint32_t record[9] = {0x33 | (0x80 << 8), 2, 770, 771, 0, 515, 516, 0, 0};
    guest::WriteBytes(g.record, record, sizeof record);
    guest::Call(*ctx, sub_0001F7F0);
    guest::Call(*ctx, sub_0001FAC0, {0, g.record});

    namespace v = game::render_device::view;
    guest::Fill(g.view, 0, 140);
    guest::Fill(g.eye, 0, 32);
    guest::Fill(g.target, 0, 32);
    guest::Write32(g.view + v::kEye, g.eye);
    guest::Write32(g.view + v::kTarget, g.target);
    for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(g.view + v::kMatrix + 4 * i, 0.5f * i);
    return g;
  }();
  return s_guest;
}

void BM_DrawStateUnchangedRecord(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) guest::Call(*g.ctx, sub_0001FAC0, {0, g.record});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawStateUnchangedRecord);

void BM_Host36ByteCompare(benchmark::State& state) {
  uint8_t cached[kRecordBytes] = {}, record[kRecordBytes] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    const bool changed = std::memcmp(cached, record, kRecordBytes) != 0;
    benchmark::DoNotOptimize(changed);
    if (changed) std::memcpy(cached, record, kRecordBytes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Host36ByteCompare);

void BM_ViewMatrixUnchangedView(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) guest::Call(*g.ctx, sub_00014600, {g.view, g.out});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewMatrixUnchangedView);

void BM_Host48ByteCopy(benchmark::State& state) {
  float source[kMatrixBytes / 4] = {}, out[kMatrixBytes / 4];
  for (auto _ : state) {
    benchmark::DoNotOptimize(source);
    std::memcpy(out, source, kMatrixBytes);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Host48ByteCopy);

}  // namespace
