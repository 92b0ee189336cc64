// One overlay frame of 500 sprites: each is created in one of the eight
// layers with the current-item setters, then the layers are walked and every
// item drawn as a quad with the real binding, states and matrix routines,
// the draw itself only counted. Beside it, a host loop that builds the same
// 2,000 vertices into an array. One iteration is one frame.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "game/overlay/vertices.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::overlay;

constexpr uint32_t kSprites = 500;
uint64_t g_draws = 0;

void CountingDraw(X86Context& ctx, uint8_t*) {
  ++g_draws;
  guest::Return(ctx, 16);
}

struct Guest {
  X86Context* ctx;
  uint32_t view;
};

Guest& Setup() {
  static Guest s_guest = [] {
    cpu::RegisterFunction(kDrawUserMemory, CountingDraw);
    X86Context* ctx = &benchsupport::NewGuestContext();

    const uint32_t heap_memory = mem::AllocSystem(0x80000, 16);
    guest::Call(*ctx, sub_00079F50, {game::heap::kGameHeap, heap_memory, 0x80000});
    const uint32_t pool = guest::Call(*ctx, sub_00079FF0, {game::heap::kGameHeap, kPoolBytes});
    guest::Write32(kPoolBase, pool);
    guest::Call(*ctx, sub_000B2DB0, {kRegistry, 16});
    guest::WriteF32(kZero, 0.0f);
    guest::WriteF32(kOne, 1.0f);
    guest::WriteF32(kAngleUnit, 0.0174533f);
    // Untextured sprites take blend mode 15: vertex colour only.
    const uint32_t bodies[] = {0xB2A90, 0xB2AA6, 0xB2ABC, 0xB2AFF, 0xB2AD2};
    for (uint32_t i = 0; i < 5; ++i) guest::Write32(kBlendCases + 4 * i, bodies[i]);
    guest::Write8(kBlendBytes + 14, 4);
    // The layer's pass is already set, as the overlay frame sets it.
    guest::Write32(kRenderWord, kPassSet);

    // A view whose matrix is up to date, with eye and target unchanged.
    namespace v = game::render_device::view;
    const uint32_t view = benchsupport::Scratch(), eye = view + 256, target = view + 320;
    guest::Fill(view, 0, 140);
    guest::Fill(eye, 0, 32);
    guest::Fill(target, 0, 32);
    guest::Write32(view + v::kEye, eye);
    guest::Write32(view + v::kTarget, target);
    for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(view + v::kMatrix + 4 * i, i % 5 == 0);
    return Guest{ctx, view};
  }();
  return s_guest;
}

void BM_OverlayFrame500Sprites(benchmark::State& state) {
  Guest& g = Setup();
  X86Context& ctx = *g.ctx;
  for (auto _ : state) {
    guest::Write32(kPoolTop, guest::Read32(kPoolBase));
    guest::Write32(kPoolCount, 0);
    guest::Call(ctx, sub_000B3130);
    for (uint32_t i = 0; i < kSprites; ++i) {
      guest::Call(ctx, sub_000B3330, {0, i & 7});
      guest::Call(ctx, sub_000B3400, {i % 640, i % 480});
      guest::Call(ctx, sub_000B3440, {16, 16});
      guest::Call(ctx, sub_000B3460, {0xFF8040FF - i});
      guest::Call(ctx, sub_000B3590);
    }
    for (uint32_t layer = 0; layer < kLayers; ++layer) {
      for (uint32_t item = guest::Read32(kLayerHeads + 4 * layer); item != 0;
           item = guest::Read32(item + sprite::kNext)) {
        guest::Call(ctx, sub_000B5DC0, {g.view}, {.esi = item});
      }
    }
  }
  if (g_draws < uint64_t{kSprites} * static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("sprites went undrawn");
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_OverlayFrame500Sprites)->Unit(benchmark::kMicrosecond);

void BM_HostFrame2000Vertices(benchmark::State& state) {
  std::vector<Vertex> vertices(4 * kSprites);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kSprites; ++i) {
      const float x = float(i % 640), y = float(i % 480);
      const uint32_t colour = VertexColour(0xFF8040FF - i);
      const float l = x - 8, r = x + 8, t = y - 8, b = y + 8;
      vertices[4 * i + 0] = {l, t, 0, colour, 0, 0};
      vertices[4 * i + 1] = {r, t, 0, colour, 1, 0};
      vertices[4 * i + 2] = {r, b, 0, colour, 1, 1};
      vertices[4 * i + 3] = {l, b, 0, colour, 0, 1};
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_HostFrame2000Vertices)->Unit(benchmark::kMicrosecond);

}  // namespace
