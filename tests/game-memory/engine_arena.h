// An EngineHeap with one arena in scratch memory serving MemAlloc, and the
// pool region set up as the engine start-up leaves it (no base, the arena's
// size as budget, no instance size classes yet).
#pragma once

#include "game/classes/instance_alloc.h"
#include "game/heap/engine_heap.h"
#include "game/pools/fixed_pool.h"
#include "tests/harness/guest_test.h"

namespace testing_engine {

class EngineArenaTest : public harness::GuestTest {
 protected:
  static constexpr uint32_t kArenaBytes = 0x10000;

  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    table_ = Scratch();
    arena_start_ = table_ + 0x100;
    CallCdecl(sub_00033C70, {table_, table_ + 0x80000, 4});
    arena_ = CallCdecl(sub_00033CE0, {arena_start_, arena_start_ + kArenaBytes});
    guest::Write32(game::engine_heap::kMainArena, arena_);
    CallCdecl(sub_0001C290, {kArenaBytes, 0});
    guest::Write32(game::pools::kPoolList, 0);
    // The instance allocator's size-class table lives in MemAlloc memory; a
    // fresh arena starts it again from nothing, as at engine start-up.
    guest::Write32(game::classes::kSizeClassTable, 0);
    guest::Write32(game::classes::kSizeClassCount, 0);
  }

  game::engine_heap::Arena MainArena() const { return game::engine_heap::Arena::Index(arena_); }
  uint32_t BlockSize(uint32_t pointer) const {
    return game::engine_heap::Block{pointer - 32}.size();
  }
  // Pools live in scratch memory beyond the arena.
  uint32_t PoolAt(int i) const { return table_ + 0x40000 + 64 * i; }

  uint32_t table_ = 0, arena_start_ = 0, arena_ = 0;
};

}  // namespace testing_engine
