// The game memory block as the engine finds it: the cursor 18 MiB (and five
// bytes) in, with 2 MiB of committed memory from there; the settings'
// case table written in the routine's order of cases unless a test says
// otherwise; recording fakes for the renderer's routines.
#pragma once

#include <string>
#include <vector>

#include "game/engine/engine_start.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_memory_block.h"
#include "game/pools/fixed_pool.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/guest_test.h"

namespace testing_engine_start {

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

// The seven case bodies in the routine's order.
constexpr uint32_t kBodies[] = {0x16AB7, 0x16AD1, 0x16AEB, 0x16AFD, 0x16B19, 0x16B36, 0x16B4C};

class EngineStartTest : public harness::GuestTest {
 protected:
  static constexpr uint32_t kRegionSize = 0x200000;

  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Calls().clear();
    // The image range lives as long as the process: the engine's start-up
    // words, its settings and the arena table's words start each test as a
    // fresh process has them, so no test sees an earlier one's configuration.
    guest::Fill(game::engine::kRecord, 0, game::engine::kLateSetting + 4 - game::engine::kRecord);
    guest::Fill(game::engine::kMainArenaIndex, 0,
                game::engine::kSettingC + 4 - game::engine::kMainArenaIndex);
    guest::Fill(game::engine_heap::kAreaEnd, 0,
                game::engine_heap::kCount + 4 - game::engine_heap::kAreaEnd);
    guest::Write32(game::engine_heap::kCurrent, 0);
    guest::Write32(game::engine::kFlags, 0);
    uint32_t base = 0, size = kRegionSize;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    cursor_ = base + 5;
    guest::Write32(game::memory_block::kCursor, cursor_);
    guest::Write32(game::memory_block::kEnd, cursor_ - 0x1200000 + game::memory_block::kSize);
    guest::Write32(game::engine::kArenaRecords, 4);
    WriteTable(game::engine::kConfigureCases, {kBodies[0], kBodies[1], kBodies[2], kBodies[3],
                                               kBodies[4], kBodies[5], kBodies[6]});
    guest::Write32(game::engine::kDeviceConfig, kDeviceBlock);
    for (uint32_t i = 0; i < 60; ++i) guest::Write8(kDeviceBlock + i, static_cast<uint8_t>(i + 1));
  }

  static constexpr uint32_t kDeviceBlock = 0x14CC14;
  uint32_t cursor_ = 0;
};

}  // namespace testing_engine_start
