// The light set-up and upload of eight point lights (sub_00019FC0), beside
// eight host 3 x 4 point transforms and a 160-word copy; and a chain of four
// plain materials applied before a draw (sub_00025BF0), beside writing the
// same stage words into a host array. Items are calls.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/support/guest_space.h"
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/d3d8/guest_data.h"

namespace {

using namespace game::lights;
namespace mat = game::materials;

constexpr uint32_t kLights = 8, kMaterials = 4;

void Silent(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}
void VectorGet(X86Context& ctx, uint8_t*) {
  const uint32_t o = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  if (o != 0 && out != 0) guest::WriteBytes(out, guest::Host(o + 12), 12);
  guest::Return(ctx);
}

struct Guest {
  X86Context* ctx;
  uint32_t camera, first_material;
};

void WriteImageValues() {
  guest::WriteF32(kZero, 0.0f);
  guest::WriteF32(kOne, 1.0f);
  guest::WriteF32(kHalf, 0.5f);
  guest::WriteF32(kByteToUnit, 1.0f / 255.0f);
  guest::WriteF32(0x13FDA8, 1e-6f);
  guest::WriteF32(mat::kFactorScale, 255.0f);
  guest::WriteF32(mat::kDefaultSampler + 4, 0.0f);
  // Light types by type: ambient, directional, point, spot (bodies in the
  // order directional, point, spot, ambient).
  const uint32_t types[4] = {0x1A000, 0x19FD0, 0x19FE0, 0x19FF0};
  guest::WriteBytes(0x1A254, types, sizeof types);
  for (uint32_t n = 0; n < 8; ++n) {
    guest::Write32(0x24DF0 + 4 * n, n == 0 ? 0x24DEA : 0x24DC0 + 6 * (n - 1));
    guest::Write32(0x23FD8 + 4 * n, 0x23F8C + 6 * n);
  }
}

Guest& Setup() {
  static Guest s_guest = [] {
    X86Context& ctx = benchsupport::NewGuestContext();
    cpu::RegisterFunction(game::kEmptyRoutine, Silent);
    dispatch::Init();
    WriteImageValues();

    uint32_t next = benchsupport::Scratch();
    const auto take = [&](uint32_t bytes) {
      const uint32_t at = next;
      guest::Fill(at, 0, bytes);
      next += (bytes + 15) & ~15u;
      return at;
    };
    Guest g{&ctx, take(160), 0};
    const float camera[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10};
    guest::WriteBytes(g.camera + 84, camera, sizeof camera);
    // Eight point lights with attenuation, listed through link nodes.
    uint32_t link = kListHead;
    for (uint32_t i = 0; i < kLights; ++i) {
      const uint32_t light = take(kInstanceSize), position = take(32), node = take(8);
      guest::Write16(light + kFlags, static_cast<uint16_t>(kPoint) | kDiffuse);
      guest::Write32(light + kColour, 0xFF808080 + i);
      guest::Write32(light + kPosition, position);
      guest::WriteF32(light + kFraction, 0.5f);
      guest::WriteF32(light + kRange, 10.0f);
      guest::Write32(light + kAttenuationMode, 2);
      guest::WriteF32(position + 12, static_cast<float>(i));
      guest::Write32(node + 4, light);
      guest::Write32(link, node);
      link = node;
    }
    // Four plain materials on stages 0..3, their texture headers made once.
    uint32_t previous = 0;
    for (uint32_t s = 0; s < kMaterials; ++s) {
      const uint32_t m = take(mat::kInstanceSize), t = take(24), block = take(64);
      guest::Write32(m, mat::kClass);
      guest::Write32(m + mat::kStage, s);
      guest::Write32(m + mat::kRegisterBase, 64 + 3 * s);
      guest::Write32(m + mat::kFlags, mat::kMatrixStale);
      guest::WriteF32(m + mat::kUDivisor, 1.0f);
      guest::WriteF32(m + mat::kVDivisor, 1.0f);
      guest::WriteF32(m + mat::kWScale, 1.0f);
      guest::Write8(m + mat::kURepeat, 1);
      guest::Write8(m + mat::kVRepeat, 1);
      guest::WriteF32(m + mat::kFactor, 1.0f);
      guest::Write32(m + mat::kTexture, t);
      guest::Write32(t + mat::kTexBlock, block);
      guest::Write16(t + mat::kTexWidth, 64);
      guest::Write16(t + mat::kTexHeight, 64);
      guest::Write32(t + mat::kTexFormat, 6);
      if (previous != 0) guest::Write32(previous + mat::kNext, m);
      if (g.first_material == 0) g.first_material = m;
      previous = m;
    }
    // The matrix is rebuilt through the class's slot 5 on the first call.
    guest::Write32(mat::kClass + 40 + 4 * mat::kMatrixSlot, 0x24000);
    guest::Call(ctx, sub_00025BF0, {g.first_material});
    return g;
  }();
  return s_guest;
}

void BM_LightSetUpEightLights(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) guest::Call(*g.ctx, sub_00019FC0, {g.camera});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LightSetUpEightLights);

void BM_HostEightPointTransformsAnd160Words(benchmark::State& state) {
  float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10};
  std::array<std::array<float, 3>, kLights> points{}, out{};
  for (uint32_t i = 0; i < kLights; ++i) points[i] = {static_cast<float>(i), 0, 0};
  std::array<uint32_t, 160> source{}, target{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(points);
    for (uint32_t i = 0; i < kLights; ++i) {
      const auto& p = points[i];
      for (int r = 0; r < 3; ++r) {
        out[i][r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
      }
    }
    std::memcpy(target.data(), source.data(), sizeof source);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostEightPointTransformsAnd160Words);

void BM_ApplyFourMaterials(benchmark::State& state) {
  Guest& g = Setup();
  for (auto _ : state) guest::Call(*g.ctx, sub_00025BF0, {g.first_material});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyFourMaterials);

// The stage words one plain material writes: filters, operations,
// arguments, result and addressing, seventeen words per stage.
void BM_HostFourStagesOfWords(benchmark::State& state) {
  std::array<uint32_t, 4 * 32> stages{};
  constexpr uint32_t kStates[] = {3, 4, 5, 28, 13, 14, 15, 12, 17, 18, 19, 16, 20, 0, 1};
  constexpr uint32_t kValues[] = {2, 2, 0, 0, 3, 2, 1, 4, 3, 2, 1, 4, 1, 0, 0};
  uint32_t dirty = 0;
  for (auto _ : state) {
    for (uint32_t s = 0; s < kMaterials; ++s) {
      for (uint32_t i = 0; i < std::size(kStates); ++i)
        stages[32 * s + kStates[i]] = kValues[i] + s;
      dirty |= 0x800 | 1u << s;
    }
    benchmark::DoNotOptimize(stages);
    benchmark::DoNotOptimize(dirty);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostFourStagesOfWords);

}  // namespace

// The vector object's read, which the lights call by name.
extern "C" void sub_000270B0(X86Context& ctx, uint8_t* base) {
  VectorGet(ctx, base);
}
