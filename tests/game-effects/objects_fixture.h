// The hand-coded effect objects on the real GameHeap, task ring, task pools
// made by sub_0007BD90 and entry lists (layers up to 50), drawn through the
// real guest draw into the draw-recording renderer. The device layer's
// wrappers are the draw tests' recording fakes (plus the few more the
// objects call), so a set-up's calls read back in order; texture-stage
// shadow words are read from guest memory. Owners are guest ActorRecords.
#pragma once

#include <string>
#include <vector>

#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "game/pools/fixed_pool.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/hle/d3d8/guest_data.h"
#include "runtime/kernel/memory.h"
#include "tests/game-effects/draw_fixture.h"

namespace objects_test {

using draw_test::Draws;
using draw_test::Hex;
using draw_test::Log;
using draw_test::LogOf;
namespace ob = game::effects::object;

// The sample rule's constants u and h, and the ribbon's taper base d.
constexpr float kU = 1.0f, kH = 0.5f;
constexpr double kD = 1.0;

class ObjectsTest : public draw_test::DrawTest {
 protected:
  void SetUp() override;

 public:
  // An ActorRecord with group `group` and model `model`.
  uint32_t Owner(uint32_t group = 3, uint32_t model = 0x5000);
  // A 3x4 matrix translating by (x, y, z).
  uint32_t Matrix(float x, float y, float z);
  static void MoveMatrix(uint32_t m, float x, float y, float z) {
    WriteFloats(m + 12, {x});
    WriteFloats(m + 28, {y});
    WriteFloats(m + 44, {z});
  }

  void Tick() { CallCdecl(sub_0007BE50); }
  void Broadcast(uint32_t message) { CallCdecl(sub_0007BF50, {message}); }
  // Posts the object-script event (target word, code word).
  static void Event(uint32_t target, uint32_t code) {
    guest::Write32(game::effects::kEventTarget, target);
    guest::Write32(game::effects::kEventCode, code);
  }
  static void Pause(bool on) { guest::Write16(game::effects::kPauseWord, on ? 1 : 0); }
  uint32_t Tasks() { return CallCdecl(sub_0007C080); }
  // The state handler run directly with a message.
  uint32_t Send(X86Function handler, uint32_t record, uint32_t message) {
    return CallCdecl(handler, {record, message});
  }
  // The entry walk of one view for passes 0, 1 and 2 over the view's layers.
  void DrawView(uint64_t layers);
  static int32_t State(uint32_t record) {
    return static_cast<int32_t>(guest::Read32(record + ob::kState));
  }
  static uint32_t StageShadow(uint32_t stage, uint32_t state) {
    return guest::Read32(d3d::guest_data::kStageShadow + 128 * stage + 4 * state);
  }
  // A GameHeap block of `bytes`, freed again: where the next such block goes.
  uint32_t NextHeapBlock(uint32_t bytes);
  // Takes every GameHeap block there is (returns them), and gives them back.
  std::vector<uint32_t> FillHeap();
  void FreeBlocks(const std::vector<uint32_t>& blocks);

  // A ribbon of `count` points (point i at x = i, its colour (10, 20, 30,
  // 200)), after `delay` warm-up ticks, lasting `life` ticks with `fade`
  // fade frames; owner 0 makes one without an owner.
  struct RibbonSpec {
    uint32_t flags = 0x3, count = 2, reference = 0, rows = 4, per_frame = 1;
    int16_t delay = 1, life = -1;
    int32_t fade = 2, event = 0;
    float taper = 1.0f;
  };
  uint32_t Ribbon(uint32_t owner, const RibbonSpec& spec);
  uint32_t Ribbon(uint32_t owner) { return Ribbon(owner, RibbonSpec{}); }
  // The matrix point i of a ribbon follows.
  static uint32_t PointMatrix(uint32_t ribbon, uint32_t i);

  // A streak of `points` points, each following its own matrix at (i, 0, 0),
  // with the spawn layer's width and start fraction.
  struct StreakSpec {
    uint32_t points = 1, rows = 4, per_frame = 1;
    int16_t delay = 1, life = -1;
    int32_t fade = 2, event = 0;
    float width = 2.0f, start_fraction = 0.5f;
  };
  uint32_t Streak(uint32_t owner, const StreakSpec& spec);
  uint32_t Streak(uint32_t owner) { return Streak(owner, StreakSpec{}); }
  // Point i of a streak in creation order.
  static uint32_t StreakPoint(uint32_t streak, uint32_t i);

  // A blade trail on a node at the origin (blade_matrix_): strand j's base
  // at (1, j, 0), its length 2.
  struct BladeSpec {
    uint32_t strands = 3, rows = 8, per_frame = 1;
    int16_t delay = 1, life = -1;
    int32_t fade = 2;
  };
  uint32_t Blade(uint32_t owner, const BladeSpec& spec);
  uint32_t Blade(uint32_t owner) { return Blade(owner, BladeSpec{}); }
  uint32_t blade_matrix_ = 0;

  // A lightning trail whose strands all follow lightning_matrix_ (at the
  // origin), texture index 2.
  struct LightningSpec {
    uint32_t flags = 0, strands = 1, points = 8, steps = 1;
    int16_t attach = 1, life = -1;
    int32_t fade = 2, event = 0;
    float half_width = 1.0f, stride = 1.0f, jitter = 0.0f;
  };
  uint32_t Lightning(uint32_t owner, const LightningSpec& spec);
  uint32_t Lightning(uint32_t owner) { return Lightning(owner, LightningSpec{}); }
  uint32_t lightning_matrix_ = 0;

  // The camera's eye and target position objects (+12: the position).
  uint32_t eye_ = 0, target_ = 0;
  uint32_t view_entry_ = 0;
};

// The set-up calls of one draw, from the first wrapper call to the draw.
std::vector<std::string> SetupCalls();

}  // namespace objects_test
