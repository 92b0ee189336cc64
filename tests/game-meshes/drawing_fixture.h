// Meshes, models and draw lists over a real engine arena and class registry,
// the real device layer and Direct3D replacement underneath (constants,
// streams, indices, the cull cache), and recording stand-ins for
// the draws (at the library's addresses), resource registration, value
// nodes, material queries and the link-node pool. The image's constants get
// the values each test names.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "game/classes/class_registry.h"
#include "game/classes/instance_alloc.h"
#include "game/debug/debug_print.h"
#include "game/engine/engine_start.h"
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/meshes/mesh.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_values.h"
#include "game/scene/scene_node.h"
#include "runtime/hle/d3d8/device.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/hle/d3d8/resource_registration.h"
#include "tests/game-memory/engine_arena.h"
#include "tests/game-render-device/render_fixture.h"
#include "tests/harness/stand_ins.h"

namespace drawing_test {

using render_test::Args;
using render_test::Call;
using render_test::Calls;
using render_test::CallsTo;
using render_test::Recorder;

// Primitive types of the tests and their {multiplier, addend}.
constexpr uint32_t kTriangleList = 5, kTriangleStrip = 6;
constexpr uint32_t kRootInit = 0x13230;
constexpr uint32_t kZeroRoutine = 0x5A940;
// The addresses the recorders file the stand-ins' calls under.
constexpr uint32_t kRegisterResource = 0xED090;  // sub_000ED090
constexpr uint32_t kValueNodeFree = 0x119C0;     // sub_000119C0
constexpr uint32_t kValueNodeRestart = 0x11070;  // sub_00011070
constexpr uint32_t kValueNodeUpdate = 0x110D0;   // sub_000110D0

// Link nodes taken and given back by the fake pool.
inline int& LiveLinks() {
  static int s_live = 0;
  return s_live;
}
// What the material query answers for kinds 1 and 2.
inline std::array<uint32_t, 3>& MaterialKinds() {
  static std::array<uint32_t, 3> s_kinds{};
  return s_kinds;
}

class DrawingTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    namespace gd = d3d::guest_data;
    guest::Fill(gd::kStreamTable, 0, 0x2000);
    guest::Fill(gd::kDevice, 0, gd::kDeviceSize);
    d3d::g_state = gpu::State{};
    d3d::g_own_constants = false;
    Calls().clear();
    LiveLinks() = 0;
    MaterialKinds() = {};
    next_ = Scratch() + 0xA0000;

    WriteFloats(0x13FC68, {0.0f});  // the singular determinant
    WriteFloats(game::meshes::kOne, {1.0f});
    WriteFloats(game::meshes::kBlendLow, {0.0f});
    WriteFloats(game::meshes::kBlendHigh, {1.0f});
    WriteTable(game::meshes::kPrimitiveTable + 8 * kTriangleList, {3, 0});
    WriteTable(game::meshes::kPrimitiveTable + 8 * kTriangleStrip, {1, 2});
    WriteString(game::debug::kPrint2Format, "%s(%d)");
    WriteString(game::meshes::kAssertSource, "mesh.c");
    WriteString(game::meshes::kAssertText, "untransformed source mesh");
    // The bone register offsets 3, 6, ..., 27, 0 in their bodies' order.
    for (uint32_t k = 0; k < 10; ++k) WriteTable(0x2673C + 4 * k, {0x26700 + 6 * k});

    guest::Write32(game::classes::kRootClass, kRootInit);
    CallCdecl(sub_0001D870);
    CallCdecl(sub_00016730);  // the IdHashTable's node pool
    CallCdecl(sub_00016750);  // and its default table, whose nodes were in the old pool

    using namespace game::meshes;
    harness::StandIn(0x5A1F0, &Recorder<game::kEmptyRoutine, 2>);
    RegisterGuest(kZeroRoutine, &Recorder<kZeroRoutine, 0>);
    RegisterGuest(kDrawVertices, &Recorder<kDrawVertices, 3, true>);
    RegisterGuest(kDrawIndexed, &Recorder<kDrawIndexed, 3, true>);
    harness::StandIn(0xED090, &Recorder<kRegisterResource, 2, true>);
    harness::StandIn(0x119C0, &Recorder<kValueNodeFree, 1>);
    harness::StandIn(0x11070, &Recorder<kValueNodeRestart, 2>);
    harness::StandIn(0x110D0, &Recorder<kValueNodeUpdate, 3>);
    harness::StandIn(0x11900, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0x7000000 + guest::Arg(ctx, 0);  // a recognisable node per source
      guest::Return(ctx);
    });
    harness::StandIn(0x23F40, [](X86Context& ctx, uint8_t*) {
      ctx.eax = MaterialKinds()[guest::Arg(ctx, 1) % 3];
      guest::Return(ctx);
    });
    harness::StandIn(0x190D0, [](X86Context& ctx, uint8_t*) {
      ctx.eax = guest::Call(ctx, sub_000130E0, {8});
      guest::Write32(ctx.eax, 0);
      guest::Write32(ctx.eax + 4, 0);
      ++LiveLinks();
      guest::Return(ctx);
    });
    harness::StandIn(0x19160, [](X86Context& ctx, uint8_t*) {
      const uint32_t node = guest::Arg(ctx, 0);
      const uint32_t next = node != 0 ? guest::Read32(node) : 0;
      if (node != 0) {
        --LiveLinks();
        guest::Call(ctx, sub_00012DA0, {node, 8});
      }
      ctx.eax = next;
      guest::Return(ctx);
    });
  }

  // Zeroed guest memory for the test's records.
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  uint32_t Matrix(std::array<float, 12> m) {
    const uint32_t at = Alloc(48);
    for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(at + 4 * i, m[i]);
    return at;
  }
  static constexpr std::array<float, 12> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

  // A scene node: not released (refs 0), clean, with a world matrix.
  uint32_t Node(std::array<float, 12> world = kIdentity, uint32_t flags = 0) {
    const uint32_t n = Alloc(game::scene::kNodeSize);
    guest::Write32(n + game::scene::kFlags, flags);
    for (uint32_t i = 0; i < 12; ++i) guest::WriteF32(n + game::scene::kWorld + 4 * i, world[i]);
    return n;
  }
  void Name(uint32_t id, uint32_t node) { CallCdecl(sub_000167D0, {0, id, node}); }
  static uint16_t Users(uint32_t node) { return guest::Read16(node + game::scene::kLocks); }
  static void SetCurrentNode(uint32_t node) { guest::Write32(game::scene::kDrawingNode, node); }

  // A vertex-format record of the code.
  uint32_t Format(uint32_t code) {
    const uint32_t f = Alloc(16);
    guest::Write32(f, code);
    return f;
  }
  // A VertexBlock with room for a few vertices.
  uint32_t Block() { return Alloc(32 + 64); }

  // Records of a mesh, consecutive.
  struct Prim {
    bool indexed;
    uint32_t type, count;
    int16_t consumed = 0;
    uint8_t stride = 16;
  };
  uint32_t Prims(std::initializer_list<Prim> prims) {
    using namespace game::meshes;
    const uint32_t first = Alloc(kPrimitiveBytes * static_cast<uint32_t>(prims.size()));
    uint32_t at = first;
    for (const Prim& p : prims) {
      guest::Write8(at + kPrimIndexed, p.indexed);
      guest::Write8(at + kPrimStride, p.stride);
      guest::Write16(at + kPrimConsumed, static_cast<uint16_t>(p.consumed));
      guest::Write16(at + kPrimType, static_cast<uint16_t>(p.type));
      guest::Write16(at + kPrimCount, static_cast<uint16_t>(p.count));
      guest::Write32(at + kPrimData, p.indexed ? Alloc(64) : Block());
      at += kPrimitiveBytes;
    }
    return first;
  }

  // A mesh source record.
  uint32_t Source(uint16_t flags, uint32_t kind_data = 0, uint32_t prims = 0, uint16_t count = 0,
                  uint32_t format_code = 0x200) {
    using namespace game::meshes;
    const uint32_t s = Alloc(28);
    guest::Write32(s + kFormat, Format(format_code));
    guest::Write16(s + kFlags, flags);
    guest::Write16(s + kCount, count);
    guest::Write32(s + kPrimitives, prims);
    guest::Write32(s + kKindData, kind_data);
    return s;
  }
  static void Chain(std::initializer_list<uint32_t> sources) {
    uint32_t previous = 0;
    for (uint32_t s : sources) {
      if (previous != 0) guest::Write32(previous + game::meshes::kNext, s);
      previous = s;
    }
  }
  uint32_t Create(uint32_t source) { return CallCdecl(sub_0001CFE0, {source}); }

  static gpu::Vec4 Constant(uint32_t reg) { return d3d::g_state.constants[reg]; }
  // Three registers from `reg` as twelve floats.
  static std::array<float, 12> Rows(uint32_t reg) {
    std::array<float, 12> out{};
    for (uint32_t i = 0; i < 12; ++i) out[i] = d3d::g_state.constants[reg + i / 4][i % 4];
    return out;
  }
  // Every constant register set to a value no loader writes.
  static void MarkConstants() {
    for (auto& c : d3d::g_state.constants) c = {-7, -7, -7, -7};
  }
  static bool Untouched(uint32_t reg) { return d3d::g_state.constants[reg][0] == -7.0f; }

  uint32_t next_ = 0;
};

}  // namespace drawing_test
