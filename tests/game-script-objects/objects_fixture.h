// Object-script groups on the real task manager, GameHeap and object-script
// pools, with the runner's tables written the way the game image holds them
// and a small test family in the object scripts' family table: its sub-ops
// record what ran and steer the thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "game/script/objscript/records.h"
#include "game/script/objscript/run_script.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/kernel/memory.h"
#include "tests/game-floatcmds/float_fixture.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(00079F50);  // GameHeapInit(heap, memory, size)

namespace objects_test {

using namespace game::script::objscript;
using floatcmds_test::Program;

// The test family's op byte and its sub-ops.
constexpr uint8_t kTestOp = 1, kGroupOp = 2;
enum TestSub : uint8_t {
  kNext,      // note, go on at ip + 4
  kYield,     // note, end the turn without moving the program counter
  kSetState,  // group state := byte 2, go on
  kWait,      // wait counter := byte 2, program counter := ip + 4, end the turn
  kAwait,     // await code byte 2: counter -1, end the turn
  kStop,      // program counter := 0, end the turn
};
constexpr uint32_t kTestFamily = 0x13F600;  // inside the code range, unused

// What the test family saw: "sub-op@thread-slot:ip-offset" is too fiddly;
// each note is {thread, ip}.
struct Note {
  uint32_t thread, ip;
  bool operator==(const Note&) const = default;
};
std::vector<Note>& Notes();

class ObjectsTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  uint32_t Alloc(uint32_t bytes);
  // A code area for a program.
  uint32_t Code(uint32_t bytes = 256) { return Alloc(bytes); }

  // A model set with `free` selectable and `taken` taken chained instances of
  // `nodes` nodes each; the set itself is taken.
  uint32_t ModelSet(uint32_t free, uint32_t taken = 0, uint32_t nodes = 2);
  std::vector<uint32_t> Members(uint32_t set) const;

  // A group of `threads` threads made by the empty creator, all at `start`.
  uint32_t Group(uint32_t start, uint32_t threads = 1, uint32_t entries = 0, uint32_t priority = 5);
  static uint32_t Thread(uint32_t g, uint32_t k) { return ThreadAt(g, k); }
  // The frame message, through the task's own handler call.
  uint32_t Frame(uint32_t g) { return CallCdecl(sub_00094CC0, {g, 0}); }
  uint32_t Message(uint32_t g, uint32_t m) { return CallCdecl(sub_00094CC0, {g, m}); }
  // Free blocks in the pool behind `global`.
  static uint32_t FreeCount(uint32_t global);
  // Fresh object-script pools.
  void ResetPools() {
    CallCdecl(sub_0008FA00);
    CallCdecl(sub_0008F8F0);
  }
  static bool Alive(uint32_t g) { return tasks::Linked(tasks::NodeOf(g)); }

  static void Instr(Program& p, TestSub sub, uint8_t byte2 = 0) {
    p.Word(kTestOp | uint32_t{sub} << 8 | uint32_t{byte2} << 16);
  }

 private:
  uint32_t next_ = 0, end_ = 0;
};

}  // namespace objects_test
