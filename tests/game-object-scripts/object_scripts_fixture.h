// The object-script module on the real entry lists, task manager and
// GameHeap, with recording stand-ins for the effect system, the camera
// views and the heap release handler, and helpers that build
// ActorRecords, part maps and ModelInstances in guest memory.
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/angles/angle_tables.h"
#include "game/effects/effect_system.h"
#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "game/render_device/camera_view.h"
#include "game/scene/scene_node.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/kernel/memory.h"
#include "tests/game-entries/entry_fixture.h"
#include "tests/harness/stand_ins.h"
#include "tests/harness/trace_text.h"

GUEST_DECLARE(00079F50);

namespace objscript_test {

using namespace game::object_scripts;
using game::entries::Entry;

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
using harness::Hex;
inline void Saw(const std::string& name, uint32_t v) {
  Calls().push_back(name + "(" + Hex(v) + ")");
}

constexpr uint32_t kView = 0x7770;

class ObjectScriptTest : public testing_entries::EntryListsTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x100000;

  void SetUp() override {
    EntryListsTest::SetUp();
    Calls().clear();
    // The event words outlive a test in the process: a message posted
    // without setting them would carry an earlier test's target and code.
    guest::Write32(game::object_scripts::kEventTarget, 0);
    guest::Write32(game::object_scripts::kEventCode, 0);
    uint32_t base = 0, size = 0x400000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    heap_memory_ = base;
    next_ = base + kHeapBytes;
    CallCdecl(sub_00079F50, {game::heap::kGameHeap, heap_memory_, kHeapBytes});
    CallCdecl(sub_0007BE30);
    harness::StandIn(0xAB940, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("effects start(" + std::to_string(guest::Arg(ctx, 0)) + "," +
                        std::to_string(guest::Arg(ctx, 1)) + "," +
                        std::to_string(guest::Arg(ctx, 2)) + ")");
      guest::Return(ctx);
    });
    harness::StandIn(0xAB540, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("effects stop");
      guest::Return(ctx);
    });
    RegisterGuest(kHeapRelease, [](X86Context& ctx, uint8_t*) {
      Saw("heap release", guest::Arg(ctx, 0));
      guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, guest::Arg(ctx, 0)});
      guest::Return(ctx);
    });
    harness::StandIn(0x13600, [](X86Context& ctx, uint8_t*) {
      Saw("view for", guest::Arg(ctx, 0));
      ctx.eax = kView;
      guest::Return(ctx);
    });
  }

  // The game's sine table, 16384 entries a turn.
  void SineTable() {
    const uint32_t table = Alloc(0x10000);
    for (uint32_t k = 0; k < 16384; ++k) {
      guest::WriteF32(table + 4 * k,
                      static_cast<float>(std::sin(2 * std::numbers::pi * k / 16384)));
    }
    guest::Write32(angles::kSineTablePointer, table);
  }

  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  uint32_t Words(std::initializer_list<uint32_t> words) {
    const uint32_t at = Alloc(4 * static_cast<uint32_t>(words.size()) + 4);
    WriteTable(at, words);
    return at;
  }

  // A ModelInstance of `nodes` ModelNodes, each with a SceneNode whose world
  // matrix is the identity with translation (10 k, 20 k, 30 k).
  uint32_t Instance(uint32_t nodes) {
    const uint32_t instance = Alloc(288);
    const uint32_t array = Alloc(nodes * game::model::kModelNodeSize);
    guest::Write32(instance + game::model::kInstanceNodes, array);
    for (uint32_t k = 0; k < nodes; ++k) {
      const uint32_t node = Alloc(game::scene::kNodeSize);
      guest::Write32(array + k * game::model::kModelNodeSize + game::model::kModelNodeScene, node);
      const float f = static_cast<float>(k);
      WriteFloats(node + game::scene::kWorld, {1, 0, 0, 10 * f, 0, 1, 0, 20 * f, 0, 0, 1, 30 * f});
    }
    return instance;
  }
  static uint32_t SceneOf(uint32_t instance, uint32_t k) {
    return guest::Read32(guest::Read32(instance + game::model::kInstanceNodes) +
                         k * game::model::kModelNodeSize + game::model::kModelNodeScene);
  }
  static uint32_t MatrixOf(uint32_t instance, uint32_t k) {
    return SceneOf(instance, k) + game::scene::kWorld;
  }

  // A part map whose remap table sends part i to node map[i]; the facing
  // table reverses it.
  uint32_t PartMap(std::vector<int16_t> map, bool facing = false) {
    const uint32_t pm = Alloc(48);
    const uint32_t table = Alloc(2 + 2 * static_cast<uint32_t>(map.size()));
    const uint32_t mirrored = Alloc(2 + 2 * static_cast<uint32_t>(map.size()));
    guest::Write16(table, static_cast<uint16_t>(map.size()));
    guest::Write16(mirrored, static_cast<uint16_t>(map.size()));
    for (size_t i = 0; i < map.size(); ++i) {
      guest::Write16(table + 2 + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(map[i]));
      guest::Write16(mirrored + 2 + 2 * static_cast<uint32_t>(i),
                     static_cast<uint16_t>(map[map.size() - 1 - i]));
    }
    guest::Write8(pm, facing ? kFacing : 0);
    guest::Write32(pm + 36, table);
    guest::Write32(pm + 40, mirrored);
    return pm;
  }
  // An ActorRecord with a four-node model, parts 0..3 mapped to nodes 0..3.
  uint32_t Actor(bool facing = false, uint32_t nodes = 4) {
    const uint32_t actor = Alloc(2048);
    guest::Write32(actor + kActorInstance, Instance(nodes));
    std::vector<int16_t> map;
    for (uint32_t k = 0; k < nodes; ++k) map.push_back(static_cast<int16_t>(k));
    guest::Write32(actor + kActorPartMap, PartMap(map, facing));
    return actor;
  }
  static uint32_t ActorNode(uint32_t actor, uint32_t k) {
    return MatrixOf(guest::Read32(actor + kActorInstance), k);
  }

  static std::vector<uint32_t> Read(uint32_t at, int count) {
    std::vector<uint32_t> v(count);
    for (int i = 0; i < count; ++i) v[i] = guest::Read32(at + 4 * i);
    return v;
  }
  static std::vector<float> Floats(uint32_t at, int count) {
    std::vector<float> v(count);
    guest::ReadBytes(at, v.data(), 4 * count);
    return v;
  }

  uint32_t heap_memory_ = 0, next_ = 0;
};

}  // namespace objscript_test
