// One drawing pass of the particle walk over 1200 textured sprites in 16
// lists (four textures in turn, so the texture cache misses on every other
// particle), through the real Direct3D replacements without a renderer. The
// device layer's state wrappers are counting stand-ins: the counter "state
// calls" is what got past the caches per frame. Beside it, a host loop that
// builds the same 4,800 textured quad vertices into a plain array.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/guest_space.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_draw.h"
#include "runtime/cpu/function_map.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::effects;
namespace pf = game::effects::particle;

constexpr int kParticles = 1200, kLists = 16;
uint64_t s_state_calls = 0;

void Counted(X86Context& ctx) {
  ++s_state_calls;
  ctx.eax = 0;
  guest::Return(ctx);
}

struct Guest {
  X86Context& ctx;
};

Guest& Setup() {
  static Guest* s_guest = [] {
    auto* g = new Guest{benchsupport::NewGuestContext()};
    uint32_t base = 0, size = 0x100000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    guest::WriteF32(kDrawnSizeFloor, 0.01f);
    guest::WriteF32(kThreshold, 1.0f);
    guest::WriteF32(kMidpoint, 0.5f);
    guest::WriteF32(kColourUnit, 1.0f / 255);
    guest::WriteF32(kProjectionNumerator, -1.0f);
    guest::WriteF64(kTurnThreshold, 1e-4);
    // A bank of one set of four textures.
    const uint32_t table = base, set = base + 16;
    guest::Write32(table, set);
    guest::Write32(set, 4);
    guest::Write32(kBankTextureSets, table);
    guest::Write32(kBankTextureSetCount, 1);
    uint32_t at = base + 0x1000;
    for (int i = 0; i < kParticles; ++i, at += pf::kSize) {
      guest::Fill(at, 0, pf::kSize);
      guest::Write32(at + pf::kFlags, draw_flags::kTextured);
      guest::Write8(at + pf::kFrame, static_cast<uint8_t>((i / 2) % 4));
      guest::Write8(at + pf::kDrawByte, 0xFF);
      guest::Write32(at + pf::kColourA, 0x80FFFFFF);
      guest::WriteF32(at + pf::kPosition, static_cast<float>(i % 40));
      guest::WriteF32(at + pf::kPosition + 4, static_cast<float>(i / 40));
      guest::WriteF32(at + pf::kScalarA, 0.5f);
      const uint32_t head = ListHead(static_cast<uint32_t>(i % kLists));
      guest::Write32(at + pf::kNext, guest::Read32(head));
      guest::Write32(head, at);
    }
    for (uint32_t l = 0; l < kLists; ++l) guest::Write32(kParticleOrderDirty + 4 * l, 1);
    return g;
  }();
  return *s_guest;
}

void BM_ParticleDrawWalk(benchmark::State& state) {
  Guest& g = Setup();
  s_state_calls = 0;
  for (auto _ : state) guest::Call(g.ctx, sub_0002F3D0, {0xFFFF, 2});
  state.counters["state calls"] =
      benchmark::Counter(static_cast<double>(s_state_calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParticleDrawWalk)->Unit(benchmark::kMicrosecond);

// The same quads on the host: P ± s·D1, P ± s·D2 with four (u, v) pairs.
void BM_HostQuadVertices(benchmark::State& state) {
  struct P {
    float x, y, z, size;
  };
  std::vector<P> ps;
  for (int i = 0; i < kParticles; ++i)
    ps.push_back({static_cast<float>(i % 40), static_cast<float>(i / 40), 0, 0.5f});
  const float d1[3] = {1, 1, 0}, d2[3] = {1, -1, 0};
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  std::vector<float> out(static_cast<size_t>(kParticles) * 4 * 6);
  for (auto _ : state) {
    float* v = out.data();
    for (const P& p : ps) {
      const float a[3] = {p.size * d1[0], p.size * d1[1], p.size * d1[2]};
      const float b[3] = {p.size * d2[0], p.size * d2[1], p.size * d2[2]};
      const float* axes[4] = {a, b, a, b};
      for (int k = 0; k < 4; ++k) {
        const float sign = k < 2 ? -1.0f : 1.0f;
        *v++ = p.x + sign * axes[k][0];
        *v++ = p.y + sign * axes[k][1];
        *v++ = p.z + sign * axes[k][2];
        *v++ = 0.0f;
        *v++ = uv[2 * k];
        *v++ = uv[2 * k + 1];
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_HostQuadVertices)->Unit(benchmark::kMicrosecond);

}  // namespace

// The device layer's state wrappers and camera, counted.
extern "C" {
#define COUNTED(ADDR)                          \
  void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Counted(ctx);                              \
  }
COUNTED(000354E0)
COUNTED(000354A0)
COUNTED(00035410)
COUNTED(000161F0)
COUNTED(0001F860)
COUNTED(00035750)
COUNTED(00035380)
COUNTED(00035530)
COUNTED(000356F0)
COUNTED(000356C0)
COUNTED(000DCE30)
COUNTED(00019820)
#undef COUNTED
void sub_00014600(X86Context& ctx, uint8_t*) {
  const float v[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10};
  guest::WriteBytes(guest::Arg(ctx, 1), v, sizeof v);
  guest::Return(ctx);
}
}
