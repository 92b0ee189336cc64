// A draw list of a model with four materials and a compiled shading of four
// stage records and four constant colours, and three meshes: a rigid one, one
// bound to a scene node and a skinned one with ten bones. Each draw runs the
// real model set-up, transform constants, render-state cache and Direct3D
// replacement (constants, streams, indices); the draws and the routines of
// the modules not built here (materials, the draw-state and light constants)
// are recording fakes. Beside it, a host loop replays the calls one draw
// made into the same recording, so the ratio is the cost of everything the
// guest code decides per draw over the bare hand-off of its results.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "game/classes/class_registry.h"
#include "game/draw_lists/draw_list.h"
#include "game/meshes/mesh.h"
#include "game/model/model.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace game::meshes;
namespace model = game::model;
namespace dl = game::draw_lists;

constexpr int kDrawsPerIteration = 200;
constexpr uint32_t kMaterials = 4, kConstants = 4, kRecords = 4, kBones = 10;

struct Recorded {
  uint32_t address;
  std::array<uint32_t, 4> args;
};
std::vector<Recorded> g_calls;
uint64_t g_sink = 0;

template <uint32_t kAddress, int kArgs, bool kStdcall>
void Fake(X86Context& ctx, uint8_t*) {
  Recorded r{kAddress, {}};
  for (int i = 0; i < kArgs && i < 4; ++i) r.args[i] = guest::Arg(ctx, i);
  g_calls.push_back(r);
  ctx.eax = 0;
  guest::Return(ctx, kStdcall ? 4 * kArgs : 0);
}

struct Access : harness::GuestTest {
  using GuestTest::MapImage;
  using GuestTest::RegisterGuest;
  using GuestTest::Scratch;
  void TestBody() override {}
};

struct Bench {
  X86Context ctx{};
  uint32_t list = 0, matrix = 0;
};

uint32_t g_next = 0;
uint32_t Alloc(uint32_t bytes) {
  const uint32_t at = g_next;
  guest::Fill(at, 0, bytes);
  g_next += (bytes + 15) & ~15u;
  return at;
}

uint32_t Matrix() {
  const uint32_t m = Alloc(48);
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(m + 20 * i, 1.0f);
  return m;
}

uint32_t Node() {
  const uint32_t n = Alloc(game::scene::kNodeSize);
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(n + game::scene::kWorld + 20 * i, 1.0f);
  return n;
}

// Two records: a non-indexed strip of its own block and an indexed list.
uint32_t Primitives() {
  const uint32_t p = Alloc(2 * kPrimitiveBytes);
  guest::Write8(p + kPrimStride, 16);
  guest::Write16(p + kPrimConsumed, 8);
  guest::Write16(p + kPrimType, 6);
  guest::Write16(p + kPrimCount, 6);
  guest::Write32(p + kPrimData, Alloc(32 + 8 * 16));
  const uint32_t q = p + kPrimitiveBytes;
  guest::Write8(q + kPrimIndexed, 1);
  guest::Write16(q + kPrimType, 5);
  guest::Write16(q + kPrimCount, 4);
  guest::Write32(q + kPrimData, Alloc(24));
  return p;
}

uint32_t Mesh(uint16_t kind, uint32_t data, uint32_t format) {
  const uint32_t m = Alloc(kInstanceSize);
  guest::Write32(m, kMeshClass);
  const uint32_t f = Alloc(4);
  guest::Write32(f, format);
  guest::Write32(m + kFormat, f);
  guest::Write16(m + kFlags, kind | 0x4000);
  guest::Write16(m + kCount, 2);
  guest::Write32(m + kPrimitives, Primitives());
  guest::Write32(m + kKindData, data);
  return m;
}

Bench& Guest() {
  static Bench* s_bench = [] {
    auto* b = new Bench;
    Access::MapImage();
    cpu::ResetContext(b->ctx);
    b->ctx.esp = mem::AllocStack(0x40000) - 16;
    g_next = Access::Scratch();
    namespace gd = d3d::guest_data;
    Access::RegisterGuest(kDrawVertices, &Fake<kDrawVertices, 3, true>);
    Access::RegisterGuest(kDrawIndexed, &Fake<kDrawIndexed, 3, true>);
    Access::RegisterGuest(game::kEmptyRoutine, &Fake<game::kEmptyRoutine, 2, false>);
    d3d::g_own_constants = false;
    guest::WriteF32(kOne, 1.0f);
    guest::WriteF32(0x13FC68, 0.0f);
    guest::Write32(kPrimitiveTable + 8 * 5, 3);
    guest::Write32(kPrimitiveTable + 8 * 6, 1);
    guest::Write32(kPrimitiveTable + 8 * 6 + 4, 2);
    for (uint32_t k = 0; k < 10; ++k) guest::Write32(0x2673C + 4 * k, 0x26700 + 6 * k);
    for (uint32_t k = 0; k < 16; ++k) guest::Write32(0x20480 + 4 * k, 0x20420 + 4 * k);
    game::classes::Descriptor{model::kModelClass}.slot(model::kSlotDrawEnd) = 0x1B280;

    // The model: four materials, four colour constants, four stage records.
    const uint32_t m = Alloc(model::kInstanceSize);
    guest::Write32(m, model::kModelClass);
    guest::Write32(m + model::kFlags, model::kSecondColour | model::kSharedFront);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < kMaterials; ++i) {
      const uint32_t material = Alloc(112);
      if (previous != 0)
        guest::Write32(previous + model::kMatNext, material);
      else
        guest::Write32(m + model::kMaterials, material);
      previous = material;
    }
    const uint32_t colours = Alloc(model::kColourBytes);
    guest::Write32(colours + 4, 0x00336699);
    guest::Write32(m + model::kColours, colours);
    guest::Write32(m + model::kDrawState, Alloc(model::kDrawStateBytes));
    previous = 0;
    for (uint32_t i = 0; i < kConstants; ++i) {
      const uint32_t c = Alloc(20);
      guest::Write32(c, 4);
      guest::Write32(c + 8, colours + 4);
      guest::Write8(c + 12, 1);
      guest::Write8(c + 14, static_cast<uint8_t>(i));
      if (previous != 0)
        guest::Write32(previous + 4, c);
      else
        guest::Write32(m + model::kNodes, c);
      previous = c;
    }
    previous = 0;
    for (uint32_t i = 0; i < kRecords; ++i) {
      const uint32_t r = Alloc(model::kRecordBytes);
      if (previous != 0)
        guest::Write32(previous, r);
      else
        guest::Write32(m + model::kRecords, r);
      previous = r;
    }

    // The meshes: rigid, bound to a node, skinned with ten single-weight bones.
    uint32_t first_link = 0;
    previous = 0;
    for (uint32_t k = 0; k < kBones; ++k) {
      const uint32_t weight = Alloc(kWeightBytes), link = Alloc(8);
      guest::Write32(weight + kWeightNode, Node());
      guest::WriteF32(weight + kWeightValue, 1.0f);
      guest::Write32(link + kLinkWeights, weight);
      if (previous != 0)
        guest::Write32(previous + kLinkNext, link);
      else
        first_link = link;
      previous = link;
    }
    const uint32_t rigid = Mesh(kRigid, 0, 0x200), bound = Mesh(kRigid, Node(), 0x600),
                   skinned = Mesh(kSkinned, first_link, 0x2002A00);
    guest::Write32(rigid + kNext, bound);
    guest::Write32(bound + kNext, skinned);

    b->list = Alloc(dl::kInstanceSize);
    guest::Write32(b->list + dl::kModel, m);
    guest::Write32(b->list + dl::kMeshes, rigid);
    b->matrix = Matrix();
    const uint32_t current = Node();
    guest::Write32(current + game::scene::kFlags, game::scene::kFrameRoot);
    guest::Write32(game::scene::kDrawingNode, current);
    return b;
  }();
  return *s_bench;
}

void Draw(Bench& b) {
  guest::Call(b.ctx, sub_000155D0, {b.list, b.matrix, b.matrix, 0});
}

void BM_DrawListDraw(benchmark::State& state) {
  Bench& b = Guest();
  g_calls.reserve(1 << 16);
  for (auto _ : state) {
    for (int i = 0; i < kDrawsPerIteration; ++i) {
      g_calls.clear();
      Draw(b);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
  state.counters["ns_per_draw"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDrawsPerIteration),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fake_calls_per_draw"] = static_cast<double>(g_calls.size());
}
BENCHMARK(BM_DrawListDraw)->Unit(benchmark::kMicrosecond);

// The host equivalent: one draw's recorded calls replayed into the same
// recording.
void BM_HostReplay(benchmark::State& state) {
  Bench& b = Guest();
  g_calls.clear();
  Draw(b);
  const std::vector<Recorded> script = g_calls;
  for (auto _ : state) {
    for (int i = 0; i < kDrawsPerIteration; ++i) {
      g_calls.clear();
      for (const Recorded& r : script) {
        g_calls.push_back(r);
        g_sink += r.args[0] ^ r.args[1];
      }
      benchmark::DoNotOptimize(g_sink);
    }
  }
  state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
  state.counters["ns_per_draw"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDrawsPerIteration),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostReplay)->Unit(benchmark::kMicrosecond);

}  // namespace

// The neighbours the meshes and models call by name, as counting fakes.
extern "C" void sub_000ED090(X86Context& ctx, uint8_t* base) {
  Fake<0xED090, 2, true>(ctx, base);  // resource registration
}
extern "C" void sub_00023F40(X86Context& ctx, uint8_t* base) {
  Fake<0x23F40, 2, false>(ctx, base);  // material kind in the chain
}
extern "C" void sub_0001FE00(X86Context& ctx, uint8_t* base) {
  Fake<0x1FE00, 4, false>(ctx, base);  // colour constants
}
extern "C" void sub_0001F560(X86Context& ctx, uint8_t* base) {
  Fake<0x1F560, 1, false>(ctx, base);  // draw value
}
extern "C" void sub_0001FD80(X86Context& ctx, uint8_t* base) {
  Fake<0x1FD80, 2, false>(ctx, base);  // draw-state set-up
}
extern "C" void sub_00025BF0(X86Context& ctx, uint8_t* base) {
  Fake<0x25BF0, 1, false>(ctx, base);  // materials begin
}
extern "C" void sub_000241A0(X86Context& ctx, uint8_t* base) {
  Fake<0x241A0, 1, false>(ctx, base);  // materials apply
}
extern "C" void sub_000257F0(X86Context& ctx, uint8_t* base) {
  Fake<0x257F0, 2, false>(ctx, base);  // materials textures
}
