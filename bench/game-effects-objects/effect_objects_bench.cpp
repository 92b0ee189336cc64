// Two hand-coded effect objects drawn through the real guest routines and
// Direct3D replacements without a renderer; the device layer's state
// wrappers are counting stand-ins, the camera's projection a plain mapping
// (x, y, z) to (320 + 100x, 240 + 100y) at depth 10 − z and the depth read a
// read of a depth surface in guest memory.
// - A lens flare of four elements on screen: one draw makes its 13 depth
//   reads (the light and its two rings). Beside it, the same 13 samples
//   tested against a host array.
// - A streak trail of one point with a full ring of 60 samples (the spawn
//   layer's 12 rows of 5): one draw. Beside it, a host loop building the same
//   camera-facing strip and head quad.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/angles/angle_tables.h"
#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/effects/lens_flare.h"
#include "game/effects/streak_trail.h"
#include "game/entries/entry_lists.h"
#include "game/render_device/camera_view.h"
#include "runtime/cpu/function_map.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/memory.h"

GUEST_DECLARE(000A7380);  // lens flare draw handler
GUEST_DECLARE(000A6A50);  // streak trail draw handler

namespace {

namespace ef = game::effects;
namespace fl = game::effects::flare;
namespace st = game::effects::streak;
namespace ob = game::effects::object;

constexpr uint32_t kWidth = 640, kHeight = 480, kPitch = 4 * kWidth;
constexpr int kSamples = 60, kDepthReads = 13;
uint32_t s_depth = 0, s_view = 0;
uint64_t s_state_calls = 0, s_depth_reads = 0;

void Counted(X86Context& ctx) {
  ++s_state_calls;
  ctx.eax = 0;
  guest::Return(ctx);
}

uint32_t Block(uint32_t bytes) {
  uint32_t base = 0, size = bytes;
  mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
  guest::Fill(base, 0, bytes);
  return base;
}

void WriteFloats(uint32_t at, std::initializer_list<float> values) {
  for (const float f : values) {
    guest::WriteF32(at, f);
    at += 4;
  }
}

// An entry whose release argument is `record`.
uint32_t EntryFor(uint32_t record) {
  const uint32_t entry = Block(game::entries::kEntrySize);
  guest::Write32(entry + 44, record);
  return entry;
}

struct Scene {
  X86Context& ctx;
  uint32_t flare_entry = 0, streak_entry = 0;
};

Scene& Setup() {
  static Scene* s_scene = [] {
    auto* s = new Scene{benchsupport::NewGuestContext()};
    WriteFloats(ob::kUnit, {1.0f});
    WriteFloats(ob::kHalf, {0.5f});
    WriteFloats(ef::kZero, {0.0f});
    WriteFloats(ef::kByteCeiling, {255.0f});
    WriteFloats(fl::kSlant, {1.0f});
    WriteFloats(fl::kMargin, {40.0f});
    WriteFloats(fl::kEdgeFall, {0.01f});
    WriteFloats(fl::kWeightFloor, {0.2f});
    WriteFloats(fl::kDepthScale, {1000.0f});
    WriteFloats(fl::kSampleLoss, {0.05f});
    // The sine and arctangent tables.
    const uint32_t sines = Block(0x10000);
    for (uint32_t k = 0; k < 16384; ++k)
      guest::WriteF32(sines + 4 * k, static_cast<float>(std::sin(2 * M_PI * k / 16384)));
    guest::Write32(angles::kSineTablePointer, sines);
    const uint32_t atan = Block(2 * angles::kAtanEntries);
    for (uint32_t i = 0; i < angles::kAtanEntries; ++i)
      guest::Write16(atan + 2 * i,
                     static_cast<uint16_t>(std::atan(i / 2048.0) * 65536 / (2 * M_PI)));
    guest::Write32(angles::kAtanTablePointer, atan);
    WriteFloats(0x144FDC, {2048.0f});

    // The view: 640 × 480, looking from (0, 0, 10) at the origin.
    namespace view = game::render_device::view;
    s_view = Block(0x200);
    WriteFloats(s_view + 12, {0, 640, 0, 480});
    const uint32_t eye = Block(32), target = Block(32);
    WriteFloats(eye + 12, {0, 0, 10});
    guest::Write32(s_view + view::kEye, eye);
    guest::Write32(s_view + view::kTarget, target);
    guest::Write32(view::kCurrent, s_view);
    s_depth = Block(kPitch * kHeight);
    guest::Fill(s_depth, 0xFF, kPitch * kHeight);

    // The flare: four elements along the line, the light at (370, 270).
    const uint32_t flare = Block(fl::kRecordSize);
    const uint32_t elements = Block(4 * fl::kElementBytes);
    guest::Write32(flare + ob::kFlags, fl::kStoredPosition);
    guest::Write32(flare + ob::kState, 1);
    ob::EmptyList(flare + fl::kElementList);
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t e = elements + fl::kElementBytes * i;
      ob::AppendNode(flare + fl::kElementList, e);
      guest::Write32(e + fl::kElementRecord, flare);
      guest::Write16(e + fl::kElementSize, 32);
      WriteFloats(e + fl::kElementPosition, {0.3f * static_cast<float>(i)});
      guest::Write32(e + fl::kElementColour, 0xC0FFFFFFu);
    }
    WriteFloats(flare + fl::kSource, {0.5f, 0.3f, 0.0f});
    WriteFloats(flare + fl::kRadius, {0.2f});
    s->flare_entry = EntryFor(flare);

    // The streak: one point, its ring of 60 samples full, head last.
    const uint32_t streak = Block(st::kRecordSize);
    const uint32_t point = Block(st::kPointHeader + 12 * kSamples);
    const uint32_t holder = Block(8);
    guest::Write32(holder + 4, Block(64));
    guest::Write32(streak + ob::kFlags, st::kLoneFlags);
    guest::Write32(streak + ob::kState, 2);
    guest::Write32(streak + st::kTextureHolder, holder);
    guest::Write16(streak + st::kCap, kSamples);
    guest::Write16(streak + st::kPerFrame, 5);
    WriteFloats(streak + st::kFade, {1.0f, 1.4f, 0.6f});
    ob::EmptyList(streak + st::kPointList);
    ob::AppendNode(streak + st::kPointList, point);
    guest::Write32(point + st::kPointRecord, streak);
    guest::Write32(point + st::kPointRing, point + st::kPointHeader);
    guest::Write16(point + st::kPointFilled, kSamples);
    guest::Write16(point + st::kPointHead, kSamples - 1);
    for (int i = 0; i < kSamples; ++i) {
      const float t = 0.1f * static_cast<float>(i);
      WriteFloats(point + st::kPointHeader + 12 * static_cast<uint32_t>(i), {t, std::sin(t), 0.0f});
    }
    s->streak_entry = EntryFor(streak);
    return s;
  }();
  return *s_scene;
}

void BM_LensFlareDraw(benchmark::State& state) {
  Scene& s = Setup();
  s_state_calls = s_depth_reads = 0;
  for (auto _ : state) guest::Call(s.ctx, sub_000A7380, {s.flare_entry, 2});
  state.counters["depth reads"] =
      benchmark::Counter(static_cast<double>(s_depth_reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LensFlareDraw)->Unit(benchmark::kNanosecond);

// The same 13 samples (the light, 4 on the inner ring, 8 on the outer)
// tested against a host depth array.
void BM_HostDepthReads(benchmark::State& state) {
  std::vector<uint32_t> depth(kWidth * kHeight, 0xFFFFFF);
  const int ix = 370, iy = 270, iz = 10000;
  std::vector<std::pair<int, int>> at{{ix, iy}};
  for (int n = 0; n < 4; ++n) {
    const double a = 2 * M_PI * (0x2002 + n * 0x4000) / 65536;
    at.push_back(
        {ix + static_cast<int>(10 * std::cos(a)), iy + static_cast<int>(10 * std::sin(a))});
  }
  for (int n = 0; n < 8; ++n) {
    const double a = 2 * M_PI * (2 + n * 0x2000) / 65536;
    at.push_back(
        {ix + static_cast<int>(20 * std::cos(a)), iy + static_cast<int>(20 * std::sin(a))});
  }
  for (auto _ : state) {
    float vis = 1.0f;
    for (const auto& [x, y] : at) {
      const int v = static_cast<int>(depth[static_cast<size_t>(y) * kWidth + x]);
      if (v < iz && iz - v > 1000) vis -= 0.05f;
    }
    benchmark::DoNotOptimize(vis);
  }
  state.counters["depth reads"] = kDepthReads;
}
BENCHMARK(BM_HostDepthReads)->Unit(benchmark::kNanosecond);

void BM_StreakDraw(benchmark::State& state) {
  Scene& s = Setup();
  s_state_calls = 0;
  for (auto _ : state) guest::Call(s.ctx, sub_000A6A50, {s.streak_entry, 2});
  state.counters["state calls"] =
      benchmark::Counter(static_cast<double>(s_state_calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreakDraw)->Unit(benchmark::kMicrosecond);

// The same strip on the host: for each sample but the head, the unit
// direction to the next, the side facing the camera, the width and alpha
// along the streak and two 24-byte vertices; then the head quad.
void BM_HostStreakVertices(benchmark::State& state) {
  struct V3 {
    float x, y, z;
  };
  std::vector<V3> ring;
  for (int i = 0; i < kSamples; ++i) {
    const float t = 0.1f * static_cast<float>(i);
    ring.push_back({t, std::sin(t), 0.0f});
  }
  struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  std::vector<Vertex> out(2 * (kSamples - 1) + 4);
  const V3 view{0, 0, 1};
  const float width = 1.4f, fraction = 0.6f;
  for (auto _ : state) {
    Vertex* o = out.data();
    V3 side{0, 0, 0};
    float u = 0.0f;
    for (int k = 0; k + 1 < kSamples; ++k) {
      const V3 a = ring[k], b = ring[k + 1];
      V3 d{a.x - b.x, a.y - b.y, a.z - b.z};
      const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      d = {d.x / dl, d.y / dl, d.z / dl};
      V3 c{d.y * view.z - d.z * view.y, d.z * view.x - d.x * view.z, d.x * view.y - d.y * view.x};
      const float cl = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
      if (cl != 0.0f) side = {c.x / cl, c.y / cl, c.z / cl};
      const float t = static_cast<float>(k) / (kSamples - 1);
      const float w = ((1.0f - fraction) * t + fraction) * width;
      const uint32_t colour = static_cast<uint32_t>(t * 255.0f) << 24 | 0xFFFFFF;
      *o++ = {a.x + side.x * w, a.y + side.y * w, a.z + side.z * w, colour, u, 0.0f};
      *o++ = {a.x - side.x * w, a.y - side.y * w, a.z - side.z * w, colour, u, 1.0f};
      u = u == 0.0f ? 1.0f : 0.0f;
    }
    const V3 h = ring.back();
    o[0] = o[-2];
    o[1] = o[-1];
    o += 2;
    *o++ = {h.x + side.x * width, h.y + side.y * width, h.z + side.z * width, 0, 0, 0};
    *o++ = {h.x - side.x * width, h.y - side.y * width, h.z - side.z * width, 0, 0, 1};
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_HostStreakVertices)->Unit(benchmark::kMicrosecond);

}  // namespace

// The device layer's state wrappers, counted; the camera's view and
// projection and the depth read as described above.
extern "C" {
#define COUNTED(ADDR)                          \
  void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    Counted(ctx);                              \
  }
COUNTED(000354E0)
COUNTED(000354A0)
COUNTED(00035410)
COUNTED(0001F860)
COUNTED(00035750)
COUNTED(00035380)
COUNTED(00035530)
COUNTED(000353E0)
COUNTED(000353B0)
COUNTED(00035360)
COUNTED(00035670)
COUNTED(000DCE30)
COUNTED(0006F2C0)
COUNTED(0008FB50)
#undef COUNTED
void sub_00014600(X86Context& ctx, uint8_t*) {
  const float v[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10};
  guest::WriteBytes(guest::Arg(ctx, 1), v, sizeof v);
  guest::Return(ctx);
}
void sub_0003E210(X86Context& ctx, uint8_t*) {
  ctx.eax = s_view;
  guest::Return(ctx);
}
void sub_0008FE50(X86Context& ctx, uint8_t*) {
  const uint32_t out = guest::Arg(ctx, 0), p = guest::Arg(ctx, 2);
  guest::WriteF32(out, 320 + 100 * guest::ReadF32(p));
  guest::WriteF32(out + 4, 240 + 100 * guest::ReadF32(p + 4));
  guest::WriteF32(out + 8, 10 - guest::ReadF32(p + 8));
  guest::Return(ctx);
}
void sub_00035940(X86Context& ctx, uint8_t*) {
  ++s_depth_reads;
  const uint32_t x = guest::Arg(ctx, 0) & 0xFFFF, y = guest::Arg(ctx, 1) & 0xFFFF;
  const uint32_t out = guest::Arg(ctx, 2);
  guest::Write32(out, x < kWidth && y < kHeight ? guest::Read32(s_depth + kPitch * y + 4 * x) >> 8
                                                : 0xFFFFFFu);
  ctx.eax = out;
  guest::Return(ctx);
}
}
