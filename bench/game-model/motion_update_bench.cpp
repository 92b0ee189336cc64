// Node motion per frame: four players of 90 channels, each channel driven by
// a position, a scale and a direction curve of 32 keys on a looping motion
// of 2 s, updated once a frame through the per-frame update. Beside it: a
// plain host loop that finds the same key intervals (cached) and
// interpolates the same keys into host arrays.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"
#include "tests/fixtures/motion_bank_writer.h"

namespace {

using namespace game::motion;
namespace model = game::model;

// Measures sampling of looping keyframe curves for four players, in the guest's motion update and
// in a host loop. Motion() describes one motion with three curves for each of 90 channels. Guest()
// writes it as a bank into the guest heap, then creates four players that share the bank, each
// with its own model instance. The timed loop makes one update call per player. The host version
// interpolates the same key values for as many curves.
constexpr int kPlayers = 4, kChannels = 90, kKeys = 32;
constexpr float kLength = 2.0f;
constexpr uint32_t kComponents[3] = {0x2000001, 0x2000002, 0x2000004};

fixtures::MotionSpec Motion() {
  fixtures::MotionSpec m{0.0f, kLength, {}};
  for (int c = 0; c < kChannels; ++c) {
    for (uint32_t flags : kComponents) {
      fixtures::MotionCurveSpec curve{flags, static_cast<int16_t>(c), {}, {}};
      for (int k = 0; k < kKeys; ++k) {
        const float f = static_cast<float>(k);
        // Spreads the 32 keys evenly over the motion, about 0.0645 s apart, with the first at 0
        // and the last at 2 s.
        curve.times.push_back(kLength * f / (kKeys - 1));
        curve.values.push_back({f, 0.5f * f, 1.0f - f, 0.25f});
      }
      m.curves.push_back(curve);
    }
  }
  return m;
}

struct World {
  X86Context* ctx = nullptr;
  std::vector<uint32_t> tracks;
};

World& Guest() {
  static World* s_world = [] {
    auto* w = new World;
    w->ctx = &benchsupport::NewGuestContext();
    X86Context& ctx = *w->ctx;
    uint32_t base = 0, size = 0x800000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    guest::WriteF32(kZero, 0.0f);
    guest::WriteF32(kUnit, 1.0f);
    guest::WriteF32(kShortestInterval, 1e-4f);
    // The two factors are inverses, 65536 / 2π and 2π / 65536, so a full turn in radians spans the
    // 16-bit range.
    guest::WriteF32(kRollToShort, 10430.378f);
    guest::WriteF32(kShortToRoll, 9.58738e-5f);
    // The heap must exist before the bank and the instances are allocated from it.
    guest::Call(ctx, sub_00079F50, {game::heap::kGameHeap, base, size});
    const auto bytes = fixtures::WriteMotionBank(0, {Motion()});
    const uint32_t bank = guest::Call(ctx, sub_00079FF0,
                                      {game::heap::kGameHeap, static_cast<uint32_t>(bytes.size())});
    // The bytes must be in guest memory before the next call is handed their address.
    guest::WriteBytes(bank, bytes.data(), bytes.size());
    guest::Call(ctx, sub_00073020, {bank});
    for (int p = 0; p < kPlayers; ++p) {
      // One block holds the header, 90 nodes and a 182-byte map: a 16-bit count and room for 90
      // more halfwords.
      const uint32_t inst = guest::Call(
          ctx, sub_00079FF0,
          {game::heap::kGameHeap,
           model::kInstanceHeaderSize + model::kModelNodeSize * kChannels + 2 + 2 * kChannels});
      guest::Fill(inst, 0, model::kInstanceHeaderSize + model::kModelNodeSize * kChannels);
      const uint32_t nodes = inst + model::kInstanceHeaderSize;
      const uint32_t map = nodes + model::kModelNodeSize * kChannels;
      guest::Write16(map, kChannels);
      guest::Write32(inst + model::kInstanceNodeMap, map);
      guest::Write32(inst + model::kInstanceNodeCount, kChannels);
      guest::Write32(inst + model::kInstanceNodes, nodes);
      for (uint32_t i = 0; i < kChannels; ++i) {
        guest::Write32(nodes + i * model::kModelNodeSize + model::kModelNodeScene, 0x1000);
      }
      const uint32_t player = guest::Call(ctx, sub_00073D30, {inst, 1, 1});
      for (int c = 0; c < kChannels; ++c) guest::Write32(Channel(player, c), kChannelInitial);
      guest::Call(ctx, sub_00072C90, {player, 1, 0, bank});
      // The flag is OR-ed in to keep the others in the player's first word. The benchmark runs an
      // open number of updates, which a 2 s motion can supply only by looping.
      guest::Write32(player, guest::Read32(player) | kLooping);
      guest::Call(ctx, sub_00074960, {player, 0, 0});
      w->tracks.push_back(player);
    }
    return w;
  }();
  return *s_world;
}

void BM_MotionUpdate(benchmark::State& state) {
  World& w = Guest();
  for (auto _ : state) {
    for (uint32_t track : w.tracks) guest::Call(*w.ctx, sub_000745C0, {track});
  }
  // 4 players x 90 channels x 3 curves = 1080, the same number the host loop interpolates.
  state.counters["subchannels"] = kPlayers * kChannels * 3;
}
BENCHMARK(BM_MotionUpdate)->Unit(benchmark::kMicrosecond);

// The same keys, times and outputs as plain host data.
void BM_HostInterpolation(benchmark::State& state) {
  constexpr int kCurves = kPlayers * kChannels * 3;
  std::vector<float> times(kKeys);
  std::vector<std::array<float, 4>> keys(kKeys);
  for (int k = 0; k < kKeys; ++k) {
    const float f = static_cast<float>(k);
    times[static_cast<size_t>(k)] = kLength * f / (kKeys - 1);
    keys[static_cast<size_t>(k)] = {f, 0.5f * f, 1.0f - f, 0.25f};
  }
  // Remembers each curve's last key interval. A step of 1/60 s is shorter than the key spacing, so
  // the search usually moves on by one interval at most.
  std::vector<int> cache(kCurves, 0);
  std::vector<std::array<float, 4>> out(kCurves);
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60;
    // One subtraction is enough because the step is far shorter than the motion; t stays in the
    // range 0 to below 2.
    if (t >= kLength) t -= kLength;
    for (int c = 0; c < kCurves; ++c) {
      int i = cache[static_cast<size_t>(c)];
      // After a wrap t lies before the cached key, so the search restarts at 0. The scan below
      // stops at interval 30, which keeps i + 1 a valid key.
      if (t < times[static_cast<size_t>(i)]) i = 0;
      while (i < kKeys - 2 && t >= times[static_cast<size_t>(i) + 1]) ++i;
      cache[static_cast<size_t>(c)] = i;
      // Position within the interval, from 0 to 1. At t = 0.1 the interval is 1 and w is about
      // 0.55, so the first component becomes 1 + 0.55 = 1.55.
      const float w = (t - times[static_cast<size_t>(i)]) /
                      (times[static_cast<size_t>(i) + 1] - times[static_cast<size_t>(i)]);
      for (int k = 0; k < 4; ++k) {
        const float a = keys[static_cast<size_t>(i)][static_cast<size_t>(k)];
        out[static_cast<size_t>(c)][static_cast<size_t>(k)] =
            a + (keys[static_cast<size_t>(i) + 1][static_cast<size_t>(k)] - a) * w;
      }
    }
    // Makes the output count as used, so the interpolation is not optimised away.
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_HostInterpolation)->Unit(benchmark::kMicrosecond);

}  // namespace
