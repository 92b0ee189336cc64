// Models over the drawing fixture, with the real shading graph and stage
// compiler (their image tables written as the shading tests give them), a
// stage-slot fake, and recording stand-ins for the material, draw-state
// and colour-constant routines.
#pragma once

#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/model/model.h"
#include "game/shading/nodes.h"
#include "tests/game-meshes/drawing_fixture.h"
#include "tests/game-shading/shading_tables.h"
#include "tests/harness/stand_ins.h"

namespace drawing_test {

using namespace game::model;

// A material class whose graph slot records its calls and, when the
// material's +16 word is set, replaces the colour handle with it.
constexpr uint32_t kMaterialClass = 0x13C000;
constexpr uint32_t kMaterialGraph = 0x13C100;
// The broadcast the constant hand-off ends with, recorded by this binary.
constexpr uint32_t kBroadcast = 0x1F860;
// The addresses the recorders file the stand-ins' calls under.
constexpr uint32_t kMaterialsDestroy = 0x262E0;   // sub_000262E0
constexpr uint32_t kMaterialsBind = 0x26440;      // sub_00026440
constexpr uint32_t kMaterialsStages = 0x25830;    // sub_00025830
constexpr uint32_t kMaterialsBegin = 0x25BF0;     // sub_00025BF0
constexpr uint32_t kMaterialsApply = 0x241A0;     // sub_000241A0
constexpr uint32_t kMaterialsTextures = 0x257F0;  // sub_000257F0
constexpr uint32_t kColourConstants = 0x1FE00;    // sub_0001FE00
constexpr uint32_t kDrawValue = 0x1F560;          // sub_0001F560
constexpr uint32_t kDrawStateSetUp = 0x1FD80;     // sub_0001FD80

class ModelTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    testing_shading::WriteShadingTables();
    // The stage slot of an execution position.
    harness::StandIn(0x20410, [](X86Context& ctx, uint8_t*) {
      const uint32_t n = guest::Arg(ctx, 0);
      ctx.eax = n < 15 ? n : 15;
      guest::Return(ctx);
    });
    // The stage counter's slot table: positions 0..15 give slots 0..15.
    for (uint32_t k = 0; k < 16; ++k) WriteTable(0x20480 + 4 * k, {0x20420 + 4 * k});
    WriteTable(kScalarFormats, {0x21700, 0x21710, 0x21720, 0x21730});  // formats 0..3
    WriteFloats(kFloatScale, {1.0f});
    guest::WriteF64(kDoubleScale, 255.0);
    CallCdecl(sub_0001B4A0);
    guest::Write32(kMaterialClass + 40 + 4 * kMatGraphSlot, kMaterialGraph);
    RegisterGuest(kMaterialGraph, [](X86Context& ctx, uint8_t*) {
      Calls().push_back({kMaterialGraph,
                         {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2),
                          guest::Read32(guest::Arg(ctx, 3)), guest::Read32(guest::Arg(ctx, 4))},
                         0,
                         0});
      const uint32_t replacement = guest::Read32(guest::Arg(ctx, 0) + 16);
      if (replacement != 0) guest::Write32(guest::Arg(ctx, 3), replacement);
      guest::Return(ctx);
    });
    harness::StandIn(0x24F60, [](X86Context& ctx, uint8_t*) {
      ctx.eax = guest::Arg(ctx, 0);  // the tests hand over ready materials
      guest::Return(ctx);
    });
    harness::StandIn(0x262E0, &Recorder<kMaterialsDestroy, 1>);
    harness::StandIn(0x26440, &Recorder<kMaterialsBind, 2>);
    harness::StandIn(0x25830, &Recorder<kMaterialsStages, 1>);
    harness::StandIn(0x241A0, &Recorder<kMaterialsApply, 1>);
    harness::StandIn(0x257F0, &Recorder<kMaterialsTextures, 2>);
    harness::StandIn(0x1FE00, &Recorder<kColourConstants, 4>);
    harness::StandIn(0x1F560, &Recorder<kDrawValue, 1>);
    harness::StandIn(0x1FD80, &Recorder<kDrawStateSetUp, 2>);
    // The chain the material set-up sees, as the walk through +8 finds it.
    harness::StandIn(0x25BF0, [](X86Context& ctx, uint8_t*) {
      Call c{kMaterialsBegin, {}, 0, 0};
      for (uint32_t m = guest::Arg(ctx, 0); m != 0 && c.args.size() < 8; m = guest::Read32(m + 8)) {
        c.args.push_back(m);
      }
      Calls().push_back(c);
      guest::Return(ctx);
    });
  }

  // A material of the recording class: texture-coordinate kind and pass bits
  // in byte +76, +12 its stage (255: builds nothing).
  uint32_t Material(uint8_t kind_bits, uint32_t stage = 0, uint32_t replacement = 0) {
    const uint32_t m = Alloc(112);
    guest::Write32(m, kMaterialClass);
    guest::Write32(m + kMatStage, stage);
    guest::Write32(m + 16, replacement);
    guest::Write8(m + kMatKind, kind_bits);
    return m;
  }
  static void Link(std::initializer_list<uint32_t> materials) {
    uint32_t previous = 0;
    for (uint32_t m : materials) {
      if (previous != 0) guest::Write32(previous + kMatNext, m);
      previous = m;
    }
  }
  uint32_t Colours() {
    const uint32_t r = Alloc(kColourBytes);
    guest::Write32(r, 0x00112233);
    guest::Write32(r + 4, 0x00445566);
    guest::Write32(r + 8, 0x00778899);
    guest::WriteF32(r + 12, 0.5f);
    guest::WriteF32(r + 16, 0.25f);
    return r;
  }
  uint32_t ModelSource(uint32_t flags, uint32_t materials = 0, bool colours = true,
                       uint32_t draw_state = 0) {
    const uint32_t s = Alloc(24);
    guest::Write32(s + kSrcFlags, flags);
    guest::Write32(s + kSrcMaterials, materials);
    guest::Write32(s + kSrcColours, colours ? Colours() : 0);
    guest::Write32(s + kSrcDrawState, draw_state);
    return s;
  }
  uint32_t CreateModel(uint32_t source) { return CallCdecl(sub_0001B430, {source}); }

  // Stage nodes and const nodes of a node list.
  static std::vector<uint32_t> NodesOf(uint32_t head_value, uint32_t type) {
    std::vector<uint32_t> out;
    for (uint32_t n = head_value; n != 0; n = guest::Read32(n + 4)) {
      if (guest::Read32(n) == type) out.push_back(n);
    }
    return out;
  }
};

}  // namespace drawing_test
