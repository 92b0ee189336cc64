// Engine start-up: the settings taken before EngineInit, the EngineHeap cut
// from the rest of the game memory block, the engine's pools, and the
// engine memory record at 0x9A1D04 that describes the result.
#pragma once

#include <cstdint>

#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"

namespace game::engine {

// The engine memory record.
constexpr uint32_t kRecord = 0x9A1D04;        // u32 block size
constexpr uint32_t kTakenBefore = 0x9A1D08;   // bytes of the block used before the engine
constexpr uint32_t kTakenAdjustA = 0x9A1D0C;  // subtracted from the above
constexpr uint32_t kTakenAdjustB = 0x9A1D10;  // subtracted from the above
constexpr uint32_t kMainArenaSize = 0x9A1D14;
constexpr uint32_t kClearMode = 0x9A1D18;    // the renderer's clear mode
constexpr uint32_t kDeviceWords = 0x9A1D1C;  // three words for the device set-up
constexpr uint32_t kMainArenaStart = 0x9A1D28;
constexpr uint32_t kMainArenaEnd = 0x9A1D2C;
constexpr uint32_t kPresetStart = 0x9A1D30;  // 0 = no preset main arena
constexpr uint32_t kPresetEnd = 0x9A1D34;
constexpr uint32_t kInitialised = 0x9A1D48;
constexpr uint32_t kArenaLimit = 0x9A1D4C;   // s32; 0 or less = the rest of the block
constexpr uint32_t kLateSetting = 0x9A1D50;  // 1 once a setting came after EngineInit

// Settings in the image's data.
constexpr uint32_t kMainArenaIndex = 0x14BF8C;
constexpr uint32_t kDeviceConfig = 0x14BF90;  // address of the 60-byte device block
constexpr uint32_t kSettingA = 0x14BF98;
constexpr uint32_t kSettingB = 0x14BF9C;
constexpr uint32_t kArenaRecords = 0x14BFA0;  // s32; 0 or less: no arena table
constexpr uint32_t kSettingC = 0x14BFA4;

constexpr uint32_t kFlags = 0x9C3E78;

// EngineConfigure's case table: seven code addresses, one per option.
constexpr uint32_t kConfigureCases = 0x16B64;
constexpr uint32_t kOptionCount = 7;

}  // namespace game::engine

namespace game::id_hash {

constexpr uint32_t kDefaultTable = 0x9A1B70;  // 101 bucket heads
constexpr uint32_t kNodePool = 0x9A1B40;      // FixedPool of 12-byte nodes
constexpr uint32_t kBuckets = 101;
// Node: +0 next in bucket, +4 key, +8 value.

}  // namespace game::id_hash

GUEST_DECLARE(00079790);  // GameInit()
GUEST_DECLARE(00016A80);  // EngineConfigure(option, value, second) -> 1 taken, 0 refused
GUEST_DECLARE(000168B0);  // EngineHeapInit()
GUEST_DECLARE(00016B80);  // EngineInit()
GUEST_DECLARE(00016A00);  // -> main arena index
GUEST_DECLARE(00016A10);  // (start out or 0, end out or 0): the main arena's range
GUEST_DECLARE(00016A40);  // -> the engine memory record
GUEST_DECLARE(00016A50);  // -> the clear mode
GUEST_DECLARE(00016A60);  // (bits): into the engine flag word
GUEST_DECLARE(00016770);  // IdHashLookup(table or 0, key, found out or 0) -> value or 0
GUEST_DECLARE(000167D0);  // IdHashInsert(table or 0, key, value) -> node, 0 without one
GUEST_DECLARE(00016840);  // IdHashRemove(table or 0, key)
GUEST_DECLARE(00016750);  // IdHashClear(): the default table
GUEST_DECLARE(00016720);  // -> the node pool
GUEST_DECLARE(00016730);  // registers the node pool
