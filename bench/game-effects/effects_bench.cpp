// One frame of the effect task: 1200 particles whose program started a
// size lerp and a colour fade and set gravity and drag, now waiting, plus
// 120 emitters that each make a particle a frame (a particle that ends in
// the step it is made in). Beside it a host loop with the same arithmetic on plain
// structs. Then the draw ordering of 16 dirty lists of 75 particles beside
// std::stable_sort of 16 vectors of 75 keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_particle.h"
#include "game/effects/effect_system.h"
#include "game/effects/emitter_template.h"
#include "game/effects/particle_create.h"
#include "game/heap/engine_heap.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"

namespace {

using namespace game::effects;
namespace pf = game::effects::particle;

constexpr int kParticles = 1200, kEmitters = 120, kLists = 16, kPerList = 75;

struct Guest {
  X86Context& ctx;
  uint32_t memory = 0;
};

void Quad(std::vector<uint8_t>& out, float f) {
  const uint32_t v = std::bit_cast<uint32_t>(f);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Operations at fixed class values: 0xA0 lerp A, 0xA1 gravity, 0xA2 drag,
// 0xCF colour-A fade of all four channels.
void WriteImage(uint32_t seed) {
  guest::WriteF32(kThreshold, 1.0f);
  guest::WriteF32(0x140B78, 1.0f / 65536);
  guest::Write32(random_numbers::kSeedSelector, seed);
  const uint32_t bodies[] = {0x306B3, 0x306ED, 0x30725, 0x315E6};
  for (uint32_t k = 0; k < 4; ++k) guest::Write32(0x3214C + 4 * k, bodies[k]);
  for (uint32_t k = 0; k < 3; ++k) guest::Write8(0x321C4 + 0xA0 + k, static_cast<uint8_t>(k));
  guest::Write8(0x321C4 + 0xC0, 3);
  for (uint32_t k = 0; k < 9; ++k) guest::Write32(0x2B030 + 4 * k, 0x2AFFD);  // no kind block
  for (uint32_t k = 0; k < 9; ++k) guest::Write32(0x2A5E8 + 4 * k, 0x29F89);  // segments
}

std::vector<uint8_t> Program() {
  std::vector<uint8_t> p = {0xA0, 60};
  Quad(p, 8.0f);
  p.insert(p.end(), {0xCF, 60, 10, 20, 30, 40, 0xA1});
  Quad(p, 0.01f);
  p.push_back(0xA2);
  Quad(p, 0.99f);
  p.insert(p.end(), {0x3F, 0xFF});
  return p;
}

Guest& Setup() {
  static Guest* s_guest = [] {
    auto* g = new Guest{benchsupport::NewGuestContext()};
    uint32_t base = 0, size = 0x800000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    WriteImage(base + 0x40000);
    const uint32_t table = base + 0x40100, arena = table + 0x100;
    guest::Call(g->ctx, sub_00033C70, {table, arena + 0x600000, 4});
    guest::Write32(game::engine_heap::kMainArena,
                   guest::Call(g->ctx, sub_00033CE0, {arena, arena + 0x600000}));
    g->memory = arena + 0x600100;
    guest::Call(g->ctx, sub_0002B280, {kParticles + 2 * kEmitters});
    guest::Call(g->ctx, sub_00029610, {kEmitters});
    guest::Call(g->ctx, sub_0002BB80, {0, 164});
    // Template 0: the long-lived particles; template 1: spawners whose
    // particles end in the step they are made in.
    const std::vector<uint8_t> program = Program();
    const uint32_t block = g->memory;
    guest::Fill(block, 0, 0x400);
    guest::Write32(block + 4, 2);
    guest::Write32(block + 8, 16);
    guest::Write32(block + 12, 16 + 128);
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t t = block + 16 + 128 * i;
      guest::Write16(t + templ::kParticleLife, i == 0 ? 60000 : 0);
      guest::WriteF32(t + templ::kRate, -1.0f);
      guest::WriteF32(t + templ::kVelocity + 4, 1.0f);
      guest::WriteBytes(t + templ::kProgram, program.data(), program.size());
    }
    const uint32_t sets = block + 0x300;
    guest::Write32(sets, 0);
    guest::Call(g->ctx, sub_0002B800, {0, block, sets, 0, 0});
    for (int i = 0; i < kParticles; ++i)
      guest::Call(g->ctx, sub_0002B5C0, {static_cast<uint32_t>(i % 8), 0, 0});
    for (int i = 0; i < kEmitters; ++i)
      guest::Call(g->ctx, sub_0002AC00, {static_cast<uint32_t>(i % 8), 0, 1});
    return g;
  }();
  return *s_guest;
}

void BM_EffectTaskFrame(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) {
    guest::Call(g.ctx, sub_000322F0, {0});
    guest::Call(g.ctx, sub_0002AB20, {0});
  }
  state.counters["particles"] = guest::Read16(kParticleLiveCount);
}
BENCHMARK(BM_EffectTaskFrame)->Unit(benchmark::kMicrosecond);

// The same arithmetic on host structs: lerp, fade countdown, gravity, drag,
// motion and the wait for 1200 particles, and 120 particles made and ended.
void BM_HostFrame(benchmark::State& state) {
  struct P {
    float v[3], p[3], size, target, gravity, drag;
    uint16_t lerp, fade_left, wait, life;
    std::array<uint8_t, 4> colour, colour_target;
  };
  std::vector<P> ps(kParticles, P{{0, 1, 0},
                                  {0, 0, 0},
                                  0,
                                  8,
                                  0.01f,
                                  0.99f,
                                  60,
                                  60,
                                  8000,
                                  60000,
                                  {255, 255, 255, 255},
                                  {10, 20, 30, 40}});
  std::vector<P> spawned;
  spawned.reserve(kEmitters);
  for (auto _ : state) {
    for (P& q : ps) {
      if (q.lerp != 0) {
        q.size += (q.target - q.size) / q.lerp;
        --q.lerp;
      }
      if (q.fade_left != 0 && --q.fade_left == 0) q.colour = q.colour_target;
      --q.wait;
      --q.life;
      q.v[1] -= q.gravity;
      for (float& c : q.v) c *= q.drag;
      for (int i = 0; i < 3; ++i) q.p[i] += q.v[i];
    }
    spawned.clear();
    for (int e = 0; e < kEmitters; ++e) spawned.push_back(ps[static_cast<size_t>(e)]);
    benchmark::DoNotOptimize(spawned.data());
    benchmark::DoNotOptimize(ps.data());
  }
}
BENCHMARK(BM_HostFrame)->Unit(benchmark::kMicrosecond);

// 16 lists of 75 records with keys from a fixed pattern, marked dirty.
void BM_PrepareDirtyLists(benchmark::State& state) {
  Guest& g = Setup();
  static std::vector<uint32_t> s_records = [&] {
    std::vector<uint32_t> r;
    for (int i = 0; i < kLists * kPerList; ++i) r.push_back(g.memory + 0x1000 + pf::kSize * i);
    return r;
  }();
  const uint32_t out = g.memory + 0x800;
  for (auto _ : state) {
    state.PauseTiming();
    for (int l = 0; l < kLists; ++l) {
      uint32_t head = 0;
      for (int i = 0; i < kPerList; ++i) {
        const uint32_t r = s_records[static_cast<size_t>(l * kPerList + i)];
        const uint32_t key = static_cast<uint32_t>((i * 7 + l) % 16);
        guest::Write32(r + pf::kFlags, ((key & 8) ^ 8) | ((key & 7) << 25));
        guest::Write32(r, head);
        head = r;
      }
      guest::Write32(ListHead(static_cast<uint32_t>(l)), head);
      guest::Write32(kParticleOrderDirty + 4 * static_cast<uint32_t>(l), 1);
    }
    state.ResumeTiming();
    for (uint32_t l = 0; l < kLists; ++l) guest::Call(g.ctx, sub_00032540, {l, out, out + 4});
  }
  for (uint32_t l = 0; l < kLists; ++l) guest::Write32(ListHead(l), 0);
}
BENCHMARK(BM_PrepareDirtyLists)->Unit(benchmark::kMicrosecond);

void BM_HostStableSort(benchmark::State& state) {
  std::vector<std::vector<uint32_t>> lists(kLists);
  for (auto _ : state) {
    state.PauseTiming();
    for (int l = 0; l < kLists; ++l) {
      lists[static_cast<size_t>(l)].clear();
      for (int i = 0; i < kPerList; ++i)
        lists[static_cast<size_t>(l)].push_back(static_cast<uint32_t>((i * 7 + l) % 16));
    }
    state.ResumeTiming();
    for (auto& list : lists) std::stable_sort(list.begin(), list.end());
    benchmark::DoNotOptimize(lists.data());
  }
}
BENCHMARK(BM_HostStableSort)->Unit(benchmark::kMicrosecond);

}  // namespace
