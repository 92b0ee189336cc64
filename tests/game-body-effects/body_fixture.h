// Effects on a fighter's body on the real engine heap, GameHeap, task ring,
// task pools and entry lists. The game image's constants are written at
// plain values (u = 1, h = 1/2, zero 0) and its state tables in each
// routine's case order. Owners are guest ActorRecords; the effects they
// start are recorded by fakes of each test binary.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "game/actors/actor_record.h"
#include "game/effects/effect_object.h"
#include "game/effects/effect_system.h"
#include "game/entries/entry_lists.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "game/pools/fixed_pool.h"
#include "game/tasks/tasks.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace body_test {

namespace ob = game::effects::object;

// "name(args)" lines of the recording fakes, in call order.
std::vector<std::string>& Calls();
std::string Hex(uint32_t v);

class BodyTest : public harness::GuestTest {
 protected:
  void SetUp() override;

 public:
  // Zeroed guest memory of the test.
  static uint32_t Alloc(uint32_t bytes);
  // An ActorRecord with group `group` and model `model`.
  static uint32_t Owner(uint32_t group = 3, uint32_t model = 0x5000);
  // A 3x4 matrix translating by (x, y, z).
  static uint32_t Matrix(float x, float y, float z);
  static void MoveMatrix(uint32_t m, float x, float y, float z);
  // Writes a state byte table: state s selects body(s).
  template <class F>
  static void StateBytes(uint32_t at, F body) {
    for (uint32_t s = 0; s < 242; ++s) guest::Write8(at + s, static_cast<uint8_t>(body(s)));
  }

  void Tick() { CallCdecl(sub_0007BE50); }
  void Broadcast(uint32_t message) { CallCdecl(sub_0007BF50, {message}); }
  uint32_t Tasks() { return CallCdecl(sub_0007C080); }
  static void Event(uint32_t target, uint32_t code) {
    guest::Write32(game::effects::kEventTarget, target);
    guest::Write32(game::effects::kEventCode, code);
  }
  static void Pause(bool on) { guest::Write16(game::effects::kPauseWord, on ? 1 : 0); }
  static int32_t State(uint32_t record) {
    return static_cast<int32_t>(guest::Read32(record + ob::kState));
  }
  static float F(uint32_t at) { return guest::ReadF32(at); }
  static int16_t S16(uint32_t at) { return static_cast<int16_t>(guest::Read16(at)); }
  // The blocks on a FreeListPool's free list.
  static uint32_t FreeBlocks(uint32_t pool_word);
};

}  // namespace body_test
