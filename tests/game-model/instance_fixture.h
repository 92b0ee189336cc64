// Model instances on the scene fixture: real scene-node trees made from a
// small template, the real GameHeap and angle tables, a model resource the
// test writes (model list, maps, light list, render-setting record) behind a
// fake resource loader, and the two tree-walk callbacks of the actors'
// module as fakes that follow their owner's description.
//
// The template tree, in pre-order: R (items r0, r1), A, A1 (item a0), B
// (item b0); so SceneNodes 0..3 and attached items 0..3 = r0, r1, a0, b0.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "runtime/kernel/memory.h"
#include "tests/game-scene/scene_fixture.h"
#include "tests/harness/script_builder.h"

GUEST_DECLARE(000799B0);  // AngleTablesBuild()

namespace model_test {

using namespace game::model;
using scriptbuild::kMatrixColumnFamily;
using scriptbuild::kModelFamily;

// What the resource loader fake knows and saw.
struct Loader {
  std::map<std::string, uint32_t> records;
  std::vector<uint32_t> flags;  // of every load
  std::vector<uint32_t> destroyed_entries;
  // Render settings: what was applied, the records objects were made from,
  // and the 0x7000 entries the entry lookup still finds.
  std::vector<uint32_t> applied;
  std::vector<uint32_t> made_from;
  uint32_t next_object = 0;
  std::vector<uint32_t> setting_entries;
  // Part lookups: the part numbers asked for, in order.
  std::vector<uint32_t> parts;
};
Loader& Loads();

// Fakes of the actors' walk callbacks, as their owner describes them.
void SetUpWalk(X86Context& ctx, uint8_t*);
void CarryOverWalk(X86Context& ctx, uint8_t*);

class InstanceTest : public scene_test::SceneTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x100000;

  void SetUp() override;
  // Gives the heap's region back to the guest space.
  void TearDown() override;

  // Items: {+0 tag, +4 next, +8 record whose +12 is the value}.
  uint32_t Item(uint32_t value, uint32_t next = 0);
  // The template tree above; `root_scale` off unity gives R's template a
  // bind that is not neutral.
  uint32_t TreeTemplate();
  // A node or item map: count, then the values.
  uint32_t Map(std::initializer_list<int16_t> values);
  // The resource "model" with one model per template and its map pair
  // (node map, item map), or no map table when `maps` is empty.
  uint32_t Resource(const std::string& name, std::vector<uint32_t> templates,
                    std::vector<std::pair<uint32_t, uint32_t>> maps);
  // The usual resource: one model, node map {0, 1, 3}, item map {0, -1, 2, 3, 1}.
  uint32_t StandardResource();

  uint32_t Create(const std::string& name = "model", uint32_t index = 0, uint32_t flags = 0);
  static uint32_t Node(uint32_t inst, uint32_t i) {
    return ModelNodeAt(guest::Read32(inst + kInstanceNodes), i);
  }
  static uint32_t SceneOf(uint32_t inst, uint32_t i) {
    return guest::Read32(Node(inst, i) + kModelNodeScene);
  }
  static uint32_t Field(uint32_t at, uint32_t offset) { return guest::Read32(at + offset); }
  static int Count() { return static_cast<int16_t>(guest::Read16(kInstanceCount)); }
  // The live instances in list order.
  static std::vector<uint32_t> Live();
  uint32_t GameName(const std::string& text);
  static void SetWorld(uint32_t node, std::initializer_list<float> m) {
    WriteFloats(node + game::scene::kWorld, m);
  }

  // Script programs: instructions the builder lays out, called in a bare
  // environment with one thread bank.
  scriptbuild::ScriptImage& img() { return *img_; }
  uint32_t Run(uint32_t family, const scriptbuild::Emitted& e);
  uint32_t Reg(uint32_t k) const { return bare_.Reg(1, k); }
  void SetReg(uint32_t k, uint32_t v) const { bare_.SetReg(1, k, v); }
  uint32_t Bank() const { return bare_.Bank(1); }

  uint32_t heap_ = 0, image_ = 0;
  uint32_t tpl_root_ = 0, tpl_a_ = 0, tpl_a1_ = 0, tpl_b_ = 0;
  uint32_t items_[4] = {};
  std::unique_ptr<scriptbuild::Tables> tables_;
  std::unique_ptr<scriptbuild::ScriptImage> img_;
  scriptbuild::BareEnvironment bare_;
};

}  // namespace model_test
