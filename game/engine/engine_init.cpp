// EngineHeapInit, EngineInit and GameInit: the engine's memory, its pools
// and the entry lists, once at start-up.
#include "game/engine/engine_start.h"
#include "game/entries/entry_lists.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_memory_block.h"
#include "game/lights/lights.h"
#include "game/pools/fixed_pool.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_values.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/node_controllers.h"
#include "game/scene/node_draw.h"
#include "game/scene/texture_views.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_call.h"

using namespace game::engine;
namespace block = game::memory_block;

namespace {

// The pool registration wrappers, in the order EngineInit calls them; each
// belongs to the module that owns its pools (sub_00016730 is the id table's).
constexpr X86Function kPoolRegistrations[] = {
    sub_00019090, sub_00011000, sub_00015840, sub_00016730, sub_0001BE60,
    sub_0001BE90, sub_0001D960, sub_0001FFA0, sub_0001EAD0, sub_000147F0};

// Elements reserved at start-up, through each pool's getter, so that the
// busiest pools do not grow one element at a time during play.
struct Reserve {
  X86Function getter;
  uint32_t count;
};
constexpr Reserve kReserves[] = {{sub_00011020, 650},  {sub_00015830, 3000}, {sub_00016720, 1400},
                                 {sub_000190B0, 3100}, {sub_0001BE50, 1100}, {sub_0001BE80, 700},
                                 {sub_0001D980, 250},  {sub_0001D990, 200},  {sub_0001EAC0, 10}};
constexpr uint32_t kEntryReserve = 550;

constexpr uint32_t kDeviceBlockSize = 60;
constexpr uint32_t kDeviceRecordSize = 84;  // the block and its extension, rounded to words

// GameInit's settings; the fifth call passes no third argument, so the
// word left there on the stack, 3, is what the setting sees.
struct Setting {
  uint32_t option, value, second;
};
constexpr Setting kSettings[] = {
    {0, 0x40000, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0x80000, 0}, {4, 0x14CC14, 3}};

}  // namespace

// EngineHeapInit(): the arena table and the main arena from the rest of the block.
GUEST_FUNCTION(000168B0) {
  const uint32_t end = guest::Read32(block::kEnd);
  uint32_t cursor = guest::Read32(block::kCursor);
  guest::Write32(kRecord, block::kSize);
  guest::Write32(kTakenBefore, cursor + block::kSize - end - guest::Read32(kTakenAdjustB) -
                                   guest::Read32(kTakenAdjustA));
  const int32_t records = static_cast<int32_t>(guest::Read32(kArenaRecords));
  if (records > 0) {
    guest::Call(ctx, sub_00033C70, {cursor, end, static_cast<uint32_t>(records)});
    cursor = guest::Read32(game::engine_heap::kAreaStart);
    guest::Write32(block::kCursor, cursor);
  }

  uint32_t start, stop;
  const bool preset = guest::Read32(kPresetStart) != 0 && guest::Read32(kPresetEnd) != 0;
  if (preset) {
    start = guest::Read32(kPresetStart);
    stop = guest::Read32(kPresetEnd);
    guest::Write32(kPresetStart, 0);
    guest::Write32(kPresetEnd, 0);
  } else {
    start = (cursor + 31) & ~31u;
    const int32_t limit = static_cast<int32_t>(guest::Read32(kArenaLimit));
    stop = end;
    if (limit > 0 && static_cast<uint64_t>(start) + static_cast<uint32_t>(limit) < end) {
      stop = start + static_cast<uint32_t>(limit);
    }
    stop &= ~31u;
  }
  guest::Write32(kMainArenaStart, start);
  guest::Write32(kMainArenaEnd, stop);

  const uint32_t arena = guest::Call(ctx, sub_00033CE0, {start, stop});
  guest::Write32(kMainArenaIndex, arena);
  guest::Call(ctx, sub_00033C60, {arena});
  guest::Write32(kMainArenaSize, stop - start);
  guest::Call(ctx, sub_0001C290, {stop - start, 0});
  if (!preset) guest::Write32(block::kCursor, stop);
  guest::Return(ctx);
}

// EngineInit().
GUEST_FUNCTION(00016B80) {
  guest::Call(ctx, sub_000168B0);

  ctx.esp -= kDeviceRecordSize;
  const uint32_t record = ctx.esp;
  uint8_t bytes[kDeviceBlockSize];
  guest::ReadBytes(guest::Read32(kDeviceConfig), bytes, sizeof bytes);
  guest::WriteBytes(record, bytes, sizeof bytes);
  guest::Write32(record + 60, 1);
  guest::Write8(record + 64, 1);
  guest::Write32(record + 68, 0);
  guest::Write32(record + 72, 0);
  guest::Write32(record + 76, 0xFFFFFF);
  guest::Fill(record + 80, 1, 3);
  guest::Call(ctx, sub_00026C70,
              {record, guest::Read32(kDeviceWords), guest::Read32(kDeviceWords + 4),
               guest::Read32(kDeviceWords + 8)});
  ctx.esp += kDeviceRecordSize;

  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  guest::Call(ctx, sub_00016750);
  guest::Call(ctx, sub_0005A1F0);
  for (X86Function registration : kPoolRegistrations) guest::Call(ctx, registration);
  guest::Write32(kInitialised, 1);
  guest::Return(ctx);
}

// GameInit().
GUEST_FUNCTION(00079790) {
  for (const Setting& s : kSettings) guest::Call(ctx, sub_00016A80, {s.option, s.value, s.second});
  guest::Call(ctx, sub_00016B80);
  guest::Call(ctx, sub_00014B30, {0, 0});

  ctx.esp -= 8;
  const uint32_t config = ctx.esp;
  guest::Call(ctx, sub_00027AC0, {config});
  guest::Write8(config, 63);
  guest::Write8(config + 2, 3);
  guest::Call(ctx, sub_00027AE0, {config});
  ctx.esp += 8;

  guest::Call(ctx, sub_0001C390, {game::entries::kEntryPool, kEntryReserve});
  for (const Reserve& r : kReserves) {
    guest::Call(ctx, sub_0001C390, {guest::Call(ctx, r.getter), r.count});
  }
  guest::Return(ctx);
}
