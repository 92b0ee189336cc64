// Scene nodes on a real engine arena: the pools, the default IdHashTable and
// SceneNodeClass registered as the engine does, below a NodeBaseClass whose
// construct, release and delete record what happens, and recording stand-ins
// for the neighbours (draw lists, controllers, value nodes). The image constants are written with
// the values each test names.
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/classes/class_registry.h"
#include "game/debug/debug_print.h"
#include "game/draw_lists/draw_list.h"
#include "game/engine/engine_start.h"
#include "game/floatcmds/vector_helpers.h"
#include "game/maths/vector_helpers.h"
#include "game/meshes/mesh.h"
#include "game/scene/animated_values.h"
#include "game/scene/curves.h"
#include "game/scene/float_evaluator.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/scene_node.h"
#include "tests/game-core/maths_image.h"
#include "tests/game-memory/engine_arena.h"
#include "tests/harness/stand_ins.h"
#include "tests/harness/trace_text.h"

namespace scene_test {

using namespace game::scene;

using game_core::kDoublePrecision;
using game_core::kSinglePrecision;

// What the fakes saw, as "name(argument)" lines.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
using harness::Hex;
inline void Saw(const std::string& name, uint32_t v) {
  Calls().push_back(name + "(" + Hex(v) + ")");
}
// The next instance allocation that fails (0: none).
inline int& FailingAllocation() {
  static int s_failing = 0;
  return s_failing;
}
inline int& Allocations() {
  static int s_count = 0;
  return s_count;
}

// NodeBaseClass's slots at fake addresses.
constexpr uint32_t kBaseNew = 0x13B000, kBaseConstruct = 0x13B004, kBaseRelease = 0x13B008,
                   kBaseDelete = 0x13B00C, kBaseReset = 0x13B010;
// A draw list made from description d is 0x70000000 + d.
constexpr uint32_t kDrawListTag = 0x70000000;
// A controller chain cloned from templates t is 0x60000000 + t.
constexpr uint32_t kChainTag = 0x60000000;

class SceneTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    Calls().clear();
    FailingAllocation() = 0;
    Allocations() = 0;
    WriteConstants();
    InstallBaseClass();
    InstallNeighbours();
    // The IdHashTable's node pool starts empty, so the default table must
    // not keep nodes of an earlier test.
    CallCdecl(sub_00016730);
    CallCdecl(sub_00016750);
    // The hooks other subsystems install stay in the image: none is set yet.
    for (uint32_t hook :
         {game::scene::kEmitterHook, game::scene::kSoundHook, game::scene::kEffectHook})
      guest::Write32(hook, 0);
    CallCdecl(sub_0001BE60);
    CallCdecl(sub_0001BE90);
    CallCdecl(sub_00019010);
    next_ = Scratch() + 0x90000;
  }

  static void WriteConstants() {
    WriteFloats(0x13FC68, {0.0f});
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x13FDA8, {0.0f});
    WriteFloats(0x140AA8, {-1.0f});
    WriteFloats(0x140AA4, {static_cast<float>(std::numbers::pi)});
    WriteFloats(0x13FC64, {static_cast<float>(std::numbers::pi / 2)});
    WriteFloats(0x13FC60, {static_cast<float>(-std::numbers::pi / 2)});
    WriteFloats(0x13FD2C, {1e-6f});
    guest::WriteF64(0x13FD38, 1.0);
    guest::WriteF64(0x140960, 0.0);
    guest::WriteF64(0x140B18, -1.0);
    guest::WriteF64(0x13FD10, 0.5);
    WriteFloats(0x13FD00, {0.5f});
    WriteFloats(0x140BDC, {3.0f, 2.0f, 4.0f, 6.0f, 1.0f / 6, -1e-4f, 1.0f / 3, 1.0f / 8, 1e-4f});
    WriteString(game::debug::kPrint2Format, "%s(%d)");
  }

  static void InstallBaseClass() {
    const game::classes::Descriptor base{game::classes::kNodeBaseClass};
    guest::Fill(base.at, 0, 60);
    base.flags() = 1;
    base.instance_size() = 8;
    base.descriptor_size() = 60;
    const uint32_t slots[5] = {kBaseNew, kBaseConstruct, kBaseRelease, kBaseDelete, kBaseReset};
    for (uint32_t k = 0; k < 5; ++k) base.slot(k) = slots[k];
    RegisterGuest(kBaseNew, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0;
      if (++Allocations() != FailingAllocation()) {
        guest::Call(ctx, sub_00013200, {guest::Arg(ctx, 0)});
      }
      guest::Return(ctx);
    });
    RegisterGuest(kBaseConstruct, [](X86Context& ctx, uint8_t*) {
      ctx.eax = 0;
      guest::Return(ctx);
    });
    RegisterGuest(kBaseRelease, [](X86Context& ctx, uint8_t*) {
      Saw("release", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    RegisterGuest(kBaseDelete, [](X86Context& ctx, uint8_t*) {
      Saw("delete", guest::Arg(ctx, 0));
      guest::Call(ctx, sub_00012DE0, {guest::Arg(ctx, 0)});
      guest::Return(ctx);
    });
    RegisterGuest(kBaseReset, [](X86Context& ctx, uint8_t*) {
      Saw("base reset", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
  }

  static void InstallNeighbours() {
    harness::StandIn(0x156B0, [](X86Context& ctx, uint8_t*) {
      Saw("draw list", guest::Arg(ctx, 0));
      ctx.eax = kDrawListTag + guest::Arg(ctx, 0);
      guest::Return(ctx);
    });
    harness::StandIn(0x15590, [](X86Context& ctx, uint8_t*) {
      // (the node's draw list, the template's description)
      Saw("bind draw list", guest::Arg(ctx, 0));
      Saw("bind from", guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
    harness::StandIn(0x1D030, [](X86Context& ctx, uint8_t*) {
      Saw("free draw list", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x1E6C0, [](X86Context& ctx, uint8_t*) {
      const uint32_t t = guest::Arg(ctx, 0);
      ctx.eax = t != 0 ? kChainTag + t : 0;
      guest::Return(ctx);
    });
    harness::StandIn(0x1E650, [](X86Context& ctx, uint8_t*) {
      Saw("rebind", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x1E7F0, [](X86Context& ctx, uint8_t*) {
      Saw("free controllers", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    harness::StandIn(0x119C0, [](X86Context& ctx, uint8_t*) {
      Saw("free value node", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    // The controller lookup as its owner describes it: the first active
    // record of the kind, with the id unless it is 0.
    harness::StandIn(0x1D9F0, [](X86Context& ctx, uint8_t*) {
      const uint32_t kind = guest::Arg(ctx, 1), id = guest::Arg(ctx, 2);
      ctx.eax = 0;
      for (uint32_t r = guest::Arg(ctx, 0); r != 0; r = guest::Read32(r)) {
        const uint32_t word = guest::Read32(r + 4);
        if ((word & 0x80000000u) && (word & 0x70000000u) == kind &&
            (id == 0 || (word & 0x0FFFFFFFu) == id)) {
          ctx.eax = r;
          break;
        }
      }
      guest::Return(ctx);
    });
    harness::StandIn(0x92340, [](X86Context& ctx, uint8_t*) {
      const uint32_t m = guest::Arg(ctx, 0), k = guest::Arg(ctx, 1), v = guest::Arg(ctx, 2);
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(m + 4 * k + 16 * i, guest::Read32(v + 4 * i));
      guest::Return(ctx);
    });
    harness::StandIn(0xC0030, [](X86Context& ctx, uint8_t*) {
      const uint32_t m = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
      for (uint32_t i = 0; i < 3; ++i) guest::Write32(out + 4 * i, guest::Read32(m + 12 + 16 * i));
      guest::Return(ctx);
    });
    harness::StandIn(0x12260, [](X86Context& ctx, uint8_t*) {
      x87::Push(ctx, std::atan2(guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1)));
      guest::Return(ctx);
    });
  }

  // Guest memory for records of the test.
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  uint32_t Put(std::initializer_list<float> values) {
    const uint32_t at = Alloc(4 * static_cast<uint32_t>(values.size()));
    WriteFloats(at, values);
    return at;
  }
  static std::vector<float> Get(uint32_t at, int count) {
    std::vector<float> v(count);
    guest::ReadBytes(at, v.data(), 4 * count);
    return v;
  }

  // A template with identity transform fields (scale 1).
  uint32_t Template(uint32_t flags = 0, uint32_t child = 0, uint32_t next = 0,
                    uint32_t attached = 0) {
    const uint32_t t = Alloc(64);
    guest::Write32(t + kTplFlags, flags);
    guest::Write32(t + kTplFirstChild, child);
    guest::Write32(t + kTplNext, next);
    guest::Write32(t + kTplAttached, attached);
    WriteFloats(t + kTplScale, {1, 1, 1});
    return t;
  }

  // A node made by the class, linked under `parent` when given.
  uint32_t NewNode(uint32_t parent = 0, uint32_t flags = kDirty) {
    const uint32_t n = CallCdecl(sub_00017110);
    EXPECT_NE(n, 0u);
    guest::Write32(n + kFlags, flags);
    if (parent != 0) CallCdecl(sub_00017030, {parent, n});
    return n;
  }

  // The property setter's id and case tables, cases in the setter's order.
  static constexpr uint32_t kIdToCase = 0x18593, kCaseTable = 0x18538;
  static constexpr uint32_t kCaseAddresses[] = {
      0x18191, 0x18202, 0x18242, 0x1825A, 0x18272, 0x1828A, 0x182A2, 0x182BA,
      0x182D2, 0x182EA, 0x18302, 0x18338, 0x1836E, 0x1839D, 0x183CA, 0x183FE,
      0x1841F, 0x18441, 0x1845C, 0x18477, 0x18492, 0x184AD, 0x1852D};
  static void WritePropertySetterTables() {
    for (uint32_t i = 0; i < 23; ++i) guest::Write32(kCaseTable + 4 * i, kCaseAddresses[i]);
    for (uint32_t id = 1; id <= 57; ++id) {
      uint8_t entry = 22;
      if (id <= 23) entry = static_cast<uint8_t>(id - 1);
      if (id >= 50 && id <= 53) entry = static_cast<uint8_t>(17 + id - 50);
      if (id >= 54) entry = 21;
      guest::Write8(kIdToCase + id, entry);
    }
  }

  // A NodeController record: next, control word, two data words.
  uint32_t Controller(uint32_t next, uint32_t kind, uint32_t id, float data = 0,
                      uint32_t extra = 0) {
    const uint32_t r = Alloc(28);
    guest::Write32(r, next);
    guest::Write32(r + 4, 0x80000000u | kind | id);
    guest::WriteF32(r + 8, data);
    guest::Write32(r + 12, extra);
    return r;
  }

  bool Deleted(uint32_t instance) const {
    return std::find(Calls().begin(), Calls().end(), "delete(" + Hex(instance) + ")") !=
           Calls().end();
  }

  uint32_t next_ = 0;
};

}  // namespace scene_test
