// Every bolt of a full pool (300 bolts, 800 points: 200 of three points, 100
// of two) drawn as its ribbon into the push buffer (sub_000A8800 per bolt),
// beside a host loop computing and writing the same vertices to an array.
// Items are vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/effects/bolt_cloud.h"
#include "game/effects/cloud_ribbons.h"
#include "game/effects/effect_object.h"
#include "game/maths/constants.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000A8800);  // eax = bolt, (view direction): its ribbon

namespace {

namespace bc = game::effects::bolt_cloud;
namespace ob = game::effects::object;

constexpr uint32_t kBolts = 300, kPoints = 800;
// Records live in a stretch of the image range the benchmark has no use for.
constexpr uint32_t kArena = 0x700000;

// The view and the bolts are guest addresses: the view direction's three floats and one record per
// bolt.
struct Guest {
  X86Context* ctx;
  uint32_t view;
  std::vector<uint32_t> bolts;
};

// Gives repeatable heights from 0 to 1.0 in steps of 0.1; index 1 gives 37 % 11 = 4, so 0.4. Both
// benchmarks index it by the running point number and so draw the same shapes.
float Wiggle(uint32_t i) {
  return static_cast<float>((i * 37) % 11) * 0.1f;
}

Guest& Setup() {
  static Guest s_guest = [] {
    X86Context& ctx = benchsupport::NewGuestContext();
    dispatch::Init();
    guest::WriteF32(maths::kZero, 0.0f);
    guest::WriteF32(maths::kUnit, 1.0f);
    guest::WriteF32(game::effects::cloud_ribbons::kUStep, 3.0f);
    guest::WriteF32(game::effects::cloud_ribbons::kUStepLimit, 5.0f);
    guest::WriteF32(game::effects::cloud_ribbons::kAlphaFactor, 255.0f);
    uint32_t next = kArena;
    // Hands out zeroed records one after another, rounding each size up to 16 bytes: the 12-byte
    // view advances the arena by 16 and a 24-byte point by 32. Nothing is given back.
    const auto take = [&](uint32_t bytes) {
      const uint32_t at = next;
      guest::Fill(at, 0, bytes);
      next += (bytes + 15) & ~15u;
      return at;
    };
    Guest g{&ctx, take(12), {}};
    const float view[3] = {0, 0, 1};
    guest::WriteBytes(g.view, view, sizeof view);
    const uint32_t cloud = take(bc::kRecordSize);
    ob::EmptyList(cloud + bc::kBoltList);
    uint32_t point_index = 0;
    for (uint32_t b = 0; b < kBolts; ++b) {
      const uint32_t bolt = take(bc::kBoltBytes);
      guest::Write32(bolt + bc::kCloud, cloud);
      guest::WriteF32(bolt + bc::kBoltHalfWidth, 0.5f);
      guest::WriteF32(bolt + bc::kAlpha, 0.75f);
      ob::EmptyList(bolt + bc::kPointList);
      const uint32_t n = b < 200 ? 3 : 2;
      // The point index runs on across bolts instead of restarting, which matches how the host
      // loop walks its array of heights.
      for (uint32_t k = 0; k < n; ++k, ++point_index) {
        const uint32_t p = take(24);
        ob::AppendNode(bolt + bc::kPointList, p);
        const float at[3] = {static_cast<float>(k), Wiggle(point_index), 0};
        guest::WriteBytes(p + bc::kPointPosition, at, sizeof at);
      }
      guest::Write16(bolt + bc::kPlaced, static_cast<uint16_t>(n));
      g.bolts.push_back(bolt);
    }
    return g;
  }();
  return s_guest;
}

void BM_BoltRibbons(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) {
    // The bolt travels in eax and the view direction as the stack argument, the convention noted
    // at the declaration.
    for (const uint32_t bolt : g.bolts) guest::Call(*g.ctx, sub_000A8800, {g.view}, {.eax = bolt});
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kPoints);
}
BENCHMARK(BM_BoltRibbons);

// The same sides, colours and texture steps computed on host floats and
// written to an array.
void BM_HostRibbons(benchmark::State& state) {
  struct V {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  std::vector<V> out(2 * kPoints);
  std::vector<float> ys(kPoints);
  for (uint32_t i = 0; i < kPoints; ++i) ys[i] = Wiggle(i);
  for (auto _ : state) {
    size_t w = 0, p = 0;
    for (uint32_t b = 0; b < kBolts; ++b) {
      const uint32_t n = b < 200 ? 3 : 2;
      // These carry over from one point to the next, because the last point has no following
      // segment and reuses the side of the one before it.
      float sx = 0, sy = 0, next_u = 0;
      for (uint32_t k = 0; k < n; ++k, ++p) {
        const float x = static_cast<float>(k), y = ys[p];
        // Even points start at 0 and odd ones take the step of the segment just passed, so a
        // three-point bolt runs 0, step, 0.
        float u = k % 2 ? next_u : 0.0f;
        if (k + 1 < n) {
          float tx = 1.0f, ty = ys[p + 1] - y;
          // Points are 1 apart in x. A rise of 0.4 gives a length of about 1.08 and a step of
          // about 3.23, below the limit of 5.
          const float length = std::sqrt(tx * tx + ty * ty);
          tx /= length;
          ty /= length;
          // Turning the segment direction a quarter turn in the xy plane equals its cross product
          // with the view direction (0, 0, 1).
          sx = ty;
          sy = -tx;
          const float s = std::sqrt(sx * sx + sy * sy);
          sx /= s;
          sy /= s;
          next_u = std::fmin(length * 3.0f, 5.0f);
        }
        // Alpha is 0.75 * 255 = 191.25 cut to 191, except at the last point, where 0 makes the
        // ribbon fade out.
        const uint32_t colour = (k + 1 < n ? 191u << 24 : 0u) | 0xFFFFFF;
        out[w++] = {x + 0.5f * sx, y + 0.5f * sy, 0, colour, u, 0};
        out[w++] = {x - 0.5f * sx, y - 0.5f * sy, 0, colour, u, 1};
      }
    }
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the array as read, so the vertex stores of each pass are really
    // performed.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kPoints);
}
BENCHMARK(BM_HostRibbons);

}  // namespace
